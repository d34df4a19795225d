struct Access(u16): DerefRaw, Debug {
    a: u8 [read_only] @ 0..2,
    b: u8 [ro] @ 2..4,
    c: u8 [write_only] @ 4..6,
    d: u8 [wo] @ 6..8,
    e: u8 [set u8, read_only] @ 8,
    f: u8 [read_only, get u8] @ 9,
    g: u8 [write_only, set u8] @ 10,
    h: u8 [u8, read_only] @ 11,
    i: u8 [] @ 12,
}
