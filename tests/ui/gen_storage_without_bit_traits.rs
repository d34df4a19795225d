use morvane_macros::bitfield;

bitfield! {
    struct Bytes([u8; 2]) {
        low: u8 @ 0..4,
        flag: bool [wo] @ 9,
    }
}

fn main() {}
