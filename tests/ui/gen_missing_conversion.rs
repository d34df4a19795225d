use morvane_macros::bitfield;

struct Opaque;

bitfield! {
    struct Conversions(u16) {
        getter: u8 [get Opaque, ro] @ 0..4,
        fallible_getter: u8 [try_get Opaque, ro] @ 4..8,
        unsafe_getter: u8 [unsafe_get Opaque, ro] @ 8..12,
        setter: bool [set Opaque, wo] @ 12,
        fallible_setter: bool [try_set Opaque, wo] @ 13,
        unsafe_setter: bool [unsafe_set Opaque, wo] @ 14,
    }
}

fn main() {}
