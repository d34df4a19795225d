//! Accessor kinds in both directions, read-only and write-only fields, and the
//! optional impls.

use morvane::UnsafeFrom;
use morvane_macros::bitfield;

#[derive(Debug, Clone, Copy, PartialEq, Eq)]
struct Celsius(u8);
impl From<u8> for Celsius {
    fn from(raw: u8) -> Self {
        Celsius(raw)
    }
}
impl From<Celsius> for u8 {
    fn from(c: Celsius) -> u8 {
        c.0
    }
}

/// Only 0 to 2 name a mode.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
enum Mode {
    Idle,
    Run,
    Sleep,
}
#[derive(Debug, PartialEq, Eq)]
struct BadMode(u8);
impl TryFrom<u8> for Mode {
    type Error = BadMode;
    fn try_from(raw: u8) -> Result<Self, BadMode> {
        match raw {
            0 => Ok(Mode::Idle),
            1 => Ok(Mode::Run),
            2 => Ok(Mode::Sleep),
            other => Err(BadMode(other)),
        }
    }
}
impl From<Mode> for u8 {
    fn from(m: Mode) -> u8 {
        m as u8
    }
}

/// Asks for a raw code; codes of 4 and above are refused on the way in.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
struct Code(u8);
impl TryFrom<u8> for Code {
    type Error = String;
    fn try_from(raw: u8) -> Result<Self, String> {
        Ok(Code(raw))
    }
}
impl TryFrom<Code> for u8 {
    type Error = String;
    fn try_from(c: Code) -> Result<u8, String> {
        if c.0 < 4 {
            Ok(c.0)
        } else {
            Err(format!("code {} does not fit", c.0))
        }
    }
}

#[derive(Debug, PartialEq, Eq)]
enum Switch {
    Off,
    On,
}
impl TryFrom<bool> for Switch {
    type Error = ();
    fn try_from(b: bool) -> Result<Self, ()> {
        Ok(if b { Switch::On } else { Switch::Off })
    }
}
impl TryFrom<Switch> for bool {
    type Error = &'static str;
    fn try_from(s: Switch) -> Result<bool, &'static str> {
        match s {
            Switch::On => Ok(true),
            Switch::Off => Err("off is written by clearing the register"),
        }
    }
}

/// A nibble that the caller promises is below 16.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
struct Nibble(u8);
impl UnsafeFrom<u8> for Nibble {
    unsafe fn unsafe_from(raw: u8) -> Self {
        Nibble(raw)
    }
}
impl UnsafeFrom<Nibble> for u8 {
    unsafe fn unsafe_from(n: Nibble) -> u8 {
        n.0 + 0x10
    }
}
impl From<Nibble> for u8 {
    fn from(n: Nibble) -> u8 {
        n.0
    }
}

bitfield! {
    #[derive(Clone, Copy, PartialEq, Eq)]
    struct Kinds(u32): Debug, FromRaw, IntoRaw {
        temp: u8 [Celsius] @ 0..8,
        widened: u8 [get u32, set bool] @ 8..12,
        mode: u8 [try_both Mode] @ 12..14,
        loose_mode: u8 [try Mode] @ 14..16,
        code: u8 [try_get Code, try_set Code] @ 16..20,
        nibble: u8 [unsafe_both Nibble] @ 20..25,
        half_unsafe: u8 [unsafe Nibble] @ 25..30,
        switch: bool [try_both Switch] @ 31,
    }
}

#[test]
fn conv_uses_from_and_into() {
    let k = Kinds::from(0).with_temp(Celsius(21));
    assert_eq!(u32::from(k), 21);
    assert_eq!(k.temp(), Celsius(21));
    let k = k.with_widened(true);
    let widened: u32 = k.widened();
    assert_eq!(widened, 1);
    assert_eq!(u32::from(k), 21 | 1 << 8);
}

#[test]
fn try_conv_getters_return_the_conversion_result() {
    let k = Kinds::from(2 << 12 | 3 << 14);
    assert_eq!(k.mode(), Ok(Mode::Sleep));
    assert_eq!(k.loose_mode(), Err(BadMode(3)));
    assert_eq!(Kinds::from(1 << 31).switch(), Ok(Switch::On));
}

#[test]
fn try_conv_setters_succeed_or_leave_the_storage_as_it_was() {
    let original = Kinds::from(0x0001_2000);

    let mut k = original;
    assert_eq!(k.set_mode(Mode::Run), Ok(()));
    assert_eq!(k.mode(), Ok(Mode::Run));
    assert_eq!(k.with_mode(Mode::Idle).map(u32::from), Ok(0x0001_0000));

    // `try Mode`: the setter half converts with `Into`, so it cannot fail.
    let mut k = original;
    let () = k.set_loose_mode(Mode::Sleep);
    assert_eq!(k.loose_mode(), Ok(Mode::Sleep));

    // A failing conversion hands back its own error and writes nothing.
    let mut k = original;
    assert_eq!(k.set_code(Code(9)), Err("code 9 does not fit".to_string()));
    assert_eq!(k, original);
    assert_eq!(k.with_code(Code(7)).map(u32::from), Err("code 7 does not fit".to_string()));
    assert_eq!(k.with_code(Code(3)).map(u32::from), Ok(0x0003_2000));
    assert_eq!(k.code(), Ok(Code(1)));

    // The same in single-bit mode.
    let mut k = original;
    assert_eq!(k.set_switch(Switch::Off), Err("off is written by clearing the register"));
    assert_eq!(k, original);
    assert_eq!(k.set_switch(Switch::On), Ok(()));
    assert_eq!(u32::from(k), 0x8001_2000);
}

#[test]
fn unsafe_conv_calls_the_unsafe_traits_inside_safe_methods() {
    let k = Kinds::from(0).with_nibble(Nibble(3));
    // UnsafeInto adds 0x10 on the way in; UnsafeFrom reads it back unchanged.
    assert_eq!(u32::from(k), 0x13 << 20);
    assert_eq!(k.nibble(), Nibble(0x13));
    // `unsafe Nibble`: unsafe getter, `Into` setter.
    let mut k = k;
    k.set_half_unsafe(Nibble(5));
    assert_eq!(k.half_unsafe(), Nibble(5));
}

#[test]
fn debug_lists_the_storage_then_every_readable_field() {
    let k = Kinds::from(0x8001_2015);
    assert_eq!(
        format!("{:?}", k),
        "Kinds { 0: 2147557397, temp: Celsius(21), widened: 0, mode: Ok(Sleep), \
         loose_mode: Ok(Idle), code: Ok(Code(1)), nibble: Nibble(0), \
         half_unsafe: Nibble(0), switch: Ok(On) }"
    );
}

trait Absent {
    fn level(&self) -> &'static str {
        "no getter"
    }
    fn with_command(self, _: u8) -> &'static str
    where
        Self: Sized,
    {
        "no builder"
    }
    fn set_command(&mut self, _: u8) -> &'static str {
        "no setter"
    }
}

bitfield! {
    #[derive(Clone, Copy)]
    struct Port(u16): Debug, FromRaw, IntoRaw, DerefRaw {
        level: u8 [write_only] @ 0..4,
        command: u8 [read_only] @ 4..8,
        status: u8 [ro, get Celsius] @ 8..16,
    }
}
impl Absent for Port {}

#[test]
fn read_only_and_write_only_fields_lack_the_other_direction() {
    let mut p = Port::from(0x1234);
    // The inherent methods would win over the trait's if they existed.
    assert_eq!(p.level(), "no getter");
    assert_eq!(p.set_command(1), "no setter");
    assert_eq!(p.with_command(1), "no builder");
    assert_eq!(p.command(), 3);
    assert_eq!(p.status(), Celsius(0x12));
    p.set_level(0xF);
    assert_eq!(u16::from(p.with_level(0xE)), 0x123E);
    assert_eq!(*p, 0x123F);
    // The write-only field is left out of Debug.
    assert_eq!(format!("{:?}", p), "Port { 0: 4671, command: 3, status: Celsius(18) }");
}

bitfield! {
    struct Empty(u8): IntoRaw, Debug, DerefRaw, FromRaw, Debug {}
}

bitfield! {
    /// A where clause without generics still stands in every header.
    #[derive(Clone, Copy)]
    struct Guarded(u32): Debug, FromRaw, IntoRaw, DerefRaw where u32: Copy {
        low: u16 @ 0..16,
    }
}

#[test]
fn struct_options_give_their_impls() {
    let e = Empty::from(7u8);
    assert_eq!(*e, 7);
    assert_eq!(format!("{:?}", e), "Empty { 0: 7 }");
    assert_eq!(u8::from(e), 7);

    let g: Guarded = 0xABCD_1234u32.into();
    assert_eq!(g.low(), 0x1234);
    assert_eq!(g.count_ones(), 0xABCD_1234u32.count_ones(), "Deref reaches the storage's methods");
    assert_eq!(format!("{:?}", g), "Guarded { 0: 2882343476, low: 4660 }");
    let raw: u32 = g.into();
    assert_eq!(raw, 0xABCD_1234);
}
