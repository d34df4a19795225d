use morvane_macros::bitfield;

bitfield! {
    struct Empty(u16) {
        nothing: u8 @ 4..4,
        no_length: u8 @ 4; 0,
    }
}

fn main() {}
