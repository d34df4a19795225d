use morvane_macros::bitfield;

bitfield! {
    enum NotAStruct(u32) {}
}

bitfield! {
    struct type(u32) {}
}

bitfield! {
    struct NoStorage {}
}

bitfield! {
    struct Tuple(u32)(u8, u16);
}

bitfield! {
    struct Empty(u32): Debug;
}

bitfield! {
    struct LowerCaseOption(u32): debug {}
}

bitfield! {
    struct OptionsAfterWhere<T>(T) where T: Copy: Debug {}
}

bitfield! {
    struct Inner(u32) {
        #![allow(dead_code)]
        a: u8 @ 0,
    }
}

bitfield! {
    struct MissingComma(u32) {
        a: u8 @ 0..2
        b: u8 @ 3,
    }
}

fn main() {}
