//! Declarations go through the compiler boundary and the engine and come back
//! as code that compiles and works: every kind of token the adapter carries
//! (raw identifiers, documentation strings with escapes, lifetimes in types,
//! joint punctuation, every delimiter) appears in one of them.

use morvane_macros::bitfield;

bitfield! {
    /// A status register: "ready", a mode, a signed level and a kind.
    #[derive(Clone, Copy, PartialEq, Eq)]
    pub struct Status(pub u16): Debug, FromRaw, IntoRaw, DerefRaw {
        /// Set when the device is ready.
        pub ready: bool @ 0,
        pub mode: u8 @ 1..=3,
        pub level: i8 @ 4..8,
        pub r#type: u8 @ 8;4,
        pub(crate) top: u8 [read_only] @ 12..16,
    }
}

bitfield! {
    struct Wide(u64) where for<'a> &'a u64: ::core::marker::Copy {
        low: u32 [get u64, set u32] @ 0..32,
        high: u32 @ 32..64,
        all: u64 @ ..,
    }
}

mod nested {
    pub mod types {
        pub type Byte = u8;
    }
}

bitfield! {
    pub(crate) struct Paths(u32) {
        #[doc = "tab\tand \"quotes\" and \\ and \u{e9}"]
        byte: crate::nested::types::Byte @ 0..8,
        narrow: u16 [try_get u8] @ 8..24,
    }
}

#[test]
fn accessors_read_and_write_their_bits() {
    let status = Status(0)
        .with_ready(true)
        .with_mode(5)
        .with_level(-3)
        .with_type(0xA);
    assert_eq!(status.0, 0b1010_1101_1011);
    assert!(status.ready());
    assert_eq!(status.mode(), 5);
    assert_eq!(status.level(), -3);
    assert_eq!(status.r#type(), 0xA);
    assert_eq!(status.top(), 0);

    let mut status = Status::from(0xF000);
    assert_eq!(status.top(), 0xF);
    status.set_ready(true);
    status.set_level(7);
    assert_eq!(u16::from(status), 0xF071);
    assert_eq!(*status, 0xF071);
    assert!(format!("{status:?}").contains("level"));
}

#[test]
fn conversions_and_where_clauses() {
    let mut wide = Wide(0).with_low(0xDEAD_BEEF).with_high(0x1234_5678);
    assert_eq!(wide.low(), 0xDEAD_BEEFu64);
    assert_eq!(wide.high(), 0x1234_5678);
    assert_eq!(wide.all(), 0x1234_5678_DEAD_BEEF);
    wide.set_all(1);
    assert_eq!(wide.0, 1);

    let paths = Paths(0x0000_1234);
    assert_eq!(paths.byte(), 0x34);
    assert_eq!(paths.narrow(), Ok(0x12));
    assert!(Paths(0x0001_0000).narrow().is_err());
}
