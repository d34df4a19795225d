struct Tries(u32) {
    a: u8 [try_get Mode] @ 0..2,
    b: u8 [try_set Mode] @ 2..4,
    c: u8 [try_both Mode] @ 4..6,
    d: u8 [try u8] @ 6..8,
    e: u8 [try_get u8, try_set u16] @ 8..16,
}
