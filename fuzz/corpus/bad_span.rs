struct Foo(u32 x) { a: u8 @ 0..2 b: u8 @ 3, c: u8 @ 0.., }
