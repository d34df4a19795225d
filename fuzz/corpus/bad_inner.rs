struct Foo(u32) {
    //! inner doc
    a: u8 @ 0,
}
