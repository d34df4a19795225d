use morvane_macros::bitfield;

bitfield! {
    struct ConflictingKeyword(u32) {
        a: u8 [read_only, set u16] @ 0..8,
    }
}

bitfield! {
    struct ConflictingBareType(u32) {
        a: u8 [get u16, u32] @ 0..8,
    }
}

bitfield! {
    struct DuplicateReadOnly(u32) {
        a: u8 [ro, read_only] @ 0..8,
    }
}

bitfield! {
    struct DuplicateWriteOnly(u32) {
        a: u8 [wo, write_only] @ 0..8,
    }
}

bitfield! {
    struct ReadAndWriteOnly(u32) {
        a: u8 [read_only, wo] @ 0..8,
    }
}

bitfield! {
    struct MissingOptionComma(u32) {
        a: u8 [get u16 set u32] @ 0..8,
    }
}

bitfield! {
    struct MissingConversionType(u32) {
        a: u8 [get u16, set] @ 0..8,
    }
}

bitfield! {
    struct NoTypeAtAll(u32) {
        a: u8 [,] @ 0..8,
    }
}

fn main() {}
