//! Every bit-span form, read and written through the generated accessors.

use morvane_macros::bitfield;

bitfield! {
    #[derive(Clone, Copy, PartialEq, Eq, Debug)]
    struct Spans(u32): FromRaw, IntoRaw {
        flag: bool @ 3,
        range: u8 @ 4..8,
        inclusive: u8 @ 8..=11,
        offset: u8 @ 12; 4,
        hex: u8 @ 0x10..0x14,
        suffixed: u8 @ 20usize..=23usize,
        signed: i8 @ 24; 5,
        top: bool @ 31,
    }
}

bitfield! {
    #[derive(Clone, Copy)]
    struct Whole(u16) {
        all: u16 @ ..,
        low: u8 @ ..,
        flag: bool @ ..,
    }
}

/// A field's name, its bits `start..end`, and an access to it.
type Case<Access> = (&'static str, u32, u32, Access);
type Read = fn(Spans) -> i64;
type Write = fn(Spans) -> Spans;

/// The bits of a span `start..end`.
fn mask(start: u32, end: u32) -> u32 {
    ((1u64 << end) - (1u64 << start)) as u32
}

#[test]
fn each_form_reads_its_own_bits() {
    // One bit pattern per field, placed in otherwise clear storage and in
    // storage where every other bit is set.
    let cases: &[Case<Read>] = &[
        ("flag", 3, 4, |s| s.flag() as i64),
        ("range", 4, 8, |s| s.range() as i64),
        ("inclusive", 8, 12, |s| s.inclusive() as i64),
        ("offset", 12, 16, |s| s.offset() as i64),
        ("hex", 16, 20, |s| s.hex() as i64),
        ("suffixed", 20, 24, |s| s.suffixed() as i64),
        ("top", 31, 32, |s| s.top() as i64),
    ];
    for &(name, start, end, read) in cases {
        let all_ones = (1i64 << (end - start)) - 1;
        assert_eq!(read(Spans::from(mask(start, end))), all_ones, "{name} alone");
        assert_eq!(read(Spans::from(!mask(start, end))), 0, "{name} among the others");
        let one = 1u32 << start;
        assert_eq!(read(Spans::from(one)), 1, "{name} lowest bit");
    }
    // A signed field sign-extends the top bit of its span.
    assert_eq!(Spans::from(0b10000 << 24).signed(), -16);
    assert_eq!(Spans::from(0b01111 << 24).signed(), 15);
}

#[test]
fn each_form_writes_only_its_own_bits() {
    let cases: &[Case<Write>] = &[
        ("flag", 3, 4, |s| s.with_flag(true)),
        ("range", 4, 8, |s| s.with_range(0xF)),
        ("inclusive", 8, 12, |s| s.with_inclusive(0xF)),
        ("offset", 12, 16, |s| s.with_offset(0xF)),
        ("hex", 16, 20, |s| s.with_hex(0xF)),
        ("suffixed", 20, 24, |s| s.with_suffixed(0xF)),
        ("signed", 24, 29, |s| s.with_signed(-1)),
        ("top", 31, 32, |s| s.with_top(true)),
    ];
    for &(name, start, end, write) in cases {
        assert_eq!(u32::from(write(Spans::from(0))), mask(start, end), "{name} into clear storage");
        assert_eq!(u32::from(write(Spans::from(!mask(start, end)))), u32::MAX, "{name} beside set bits");
    }
    // Bits of the value beyond the span are dropped, not spilled.
    assert_eq!(u32::from(Spans::from(0).with_range(0xAB)), 0xB0);
}

#[test]
fn setter_and_builder_agree() {
    let mut s = Spans::from(0xFFFF_FFFF);
    s.set_flag(false);
    s.set_range(0x3);
    s.set_inclusive(0x5);
    s.set_offset(0x9);
    s.set_hex(0x0);
    s.set_suffixed(0xC);
    s.set_signed(-7);
    s.set_top(false);
    let built = Spans::from(0xFFFF_FFFF)
        .with_flag(false)
        .with_range(0x3)
        .with_inclusive(0x5)
        .with_offset(0x9)
        .with_hex(0x0)
        .with_suffixed(0xC)
        .with_signed(-7)
        .with_top(false);
    assert_eq!(s, built);
    assert_eq!(
        (s.flag(), s.range(), s.inclusive(), s.offset(), s.hex(), s.suffixed(), s.signed(), s.top()),
        (false, 0x3, 0x5, 0x9, 0x0, 0xC, -7, false)
    );
    // Bits 0..3 belong to no field and are left alone by every write.
    assert_eq!(u32::from(s) & 0b111, 0b111);
}

#[test]
fn full_range_covers_the_field_type() {
    let w = Whole(0xA5C3);
    assert_eq!(w.all(), 0xA5C3);
    assert_eq!(w.low(), 0xC3, "`..` on a u8 field spans bits 0..8 of a u16");
    assert!(w.flag(), "`..` on a bool field spans bits 0..8");
    assert_eq!(w.with_low(0x11).0, 0xA511);
    assert_eq!(w.with_all(0x1234).0, 0x1234);
    let mut cleared = w;
    cleared.set_flag(false);
    assert_eq!(cleared.0, 0xA500);
}

bitfield! {
    #[derive(Clone, Copy)]
    struct Unchecked(u8) {
        /// Write-only: no getter, so nothing checks that bits 8..12 are
        /// missing from the storage.
        beyond: u8 [wo] @ 6..12,
    }
}

#[test]
fn write_only_spans_are_not_checked() {
    // The runtime drops the bits that the storage does not have.
    assert_eq!(Unchecked(0).with_beyond(0xFF).0, 0xC0);
}
