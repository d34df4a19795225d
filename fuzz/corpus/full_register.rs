#[derive(Clone, Copy)]
pub struct Reg(pub u32): Debug, FromRaw, IntoRaw, DerefRaw {
    pub a: u8 @ 0..4,
    pub b: bool @ 4,
    pub c: u8 [read_only] @ 5..=7,
    pub d: u16 [try_get Mode] @ 8; 4,
    e: u32 @ ..,
}
