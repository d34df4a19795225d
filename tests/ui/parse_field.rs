use morvane_macros::bitfield;

bitfield! {
    struct NoAt(u32) {
        a: u8 0..4,
    }
}

bitfield! {
    struct NoColon(u32) {
        a u8 @ 0,
    }
}

bitfield! {
    struct ReservedName(u32) {
        type: u8 @ 0,
    }
}

bitfield! {
    struct NoEnd(u32) {
        a: u8 @ 0..
    }
}

bitfield! {
    struct NoSeparator(u32) {
        a: u8 @ 0 4,
    }
}

bitfield! {
    struct NotALiteral(u32) {
        a: u8 @ -x,
    }
}

bitfield! {
    struct NoFieldType(u32) {
        a: @ 0,
    }
}

fn main() {}
