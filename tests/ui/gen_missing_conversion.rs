use morvane_macros::bitfield;

struct Opaque;

bitfield! {
    struct Conversions(u16) {
        into_getter: u8 [get Opaque] @ 0..4,
        from_setter: u8 [set Opaque] @ 4..8,
        fallible: u8 [try_both Opaque] @ 8..12,
        raw: u8 [unsafe_get Opaque] @ 12..16,
    }
}

fn main() {}
