struct Unsafe(u32): FromRaw {
    a: u8 [unsafe_get Mode] @ 0..2,
    b: u8 [unsafe_set Mode] @ 2..4,
    c: u8 [unsafe_both Mode] @ 4..6,
    d: u8 [unsafe u8] @ 6..8,
    e: u8 [unsafe fn()] @ 8,
}
