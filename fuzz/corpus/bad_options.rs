struct Foo(u32): Debug FromRaw { a: u8 [get u16 set u32] @ 0 ..= 3, b: u8 [,] @ ..=3 }
