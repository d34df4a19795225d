use morvane_macros::bitfield;

bitfield! {
    struct TwoStorages(u32, u8) {}
}

bitfield! {
    struct AfterTheBody(u32) {
        a: u8 @ 0,
    } extra
}

// The leftover inside the parentheses is reported, not the one after the body.
bitfield! {
    struct Both(u32 inside) {} outside
}

fn main() {}
