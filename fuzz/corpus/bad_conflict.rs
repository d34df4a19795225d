struct Foo(u32) { a: u8 [read_only, write_only] @ 0, b: u8 [get u8, get] @ 1 }
