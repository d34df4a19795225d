use morvane_macros::bitfield;

bitfield! {
    struct Narrow(u8) {
        past_the_end: u8 @ 4..12,
        beyond: u8 @ 8; 2,
        missing_bit: bool @ 8,
        whole_type: u16 @ ..,
    }
}

fn main() {}
