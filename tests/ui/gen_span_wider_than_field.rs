use morvane_macros::bitfield;

bitfield! {
    struct Wide(u32) {
        too_wide: u8 @ 0..12,
        whole: u16 @ 8..=24,
    }
}

fn main() {}
