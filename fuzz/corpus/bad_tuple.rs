struct Foo(u32)(u8, u16);
