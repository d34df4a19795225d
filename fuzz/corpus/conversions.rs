pub struct Conv(u32): IntoRaw {
    a: u8 [get u16] @ 0..8,
    b: u8 [set u16] @ 8..16,
    c: u8 [get u16, set u32,] @ 16..24,
    d: u8 [u16] @ 24..32,
    e: u8 [get::Foo] @ 0,
    f: u8 [readonly] @ 1,
}
