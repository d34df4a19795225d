use morvane_macros::bitfield;

bitfield! {}

bitfield! {
    struct NoBody(u32): Debug
}

fn main() {}
