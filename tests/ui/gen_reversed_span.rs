use morvane_macros::bitfield;

bitfield! {
    struct Reversed(u16) {
        backwards: u8 @ 5..=3,
    }
}

fn main() {}
