//! Names, attributes and visibilities carried from the declaration into the
//! generated items, and declarations written by another macro.

use morvane_macros::bitfield;

bitfield! {
    #[derive(Clone, Copy)]
    struct Keywords(u16): Debug {
        r#type: u8 @ 0..4,
        r#match: bool @ 4,
        r#loop: u8 [read_only] @ 8..16,
    }
}

#[test]
fn raw_identifier_fields() {
    let mut k = Keywords(0).with_type(0xA).with_match(true);
    k.set_type(0x5);
    assert_eq!(k.r#type(), 0x5);
    assert!(k.r#match());
    assert_eq!(Keywords(0x3400).r#loop(), 0x34);
    assert_eq!(format!("{:?}", k), "Keywords { 0: 21, r#type: 5, r#match: true, r#loop: 0 }");
}

/// Methods that only answer when the generated ones are absent: inherent
/// methods win over trait methods of the same name.
trait Fallback {
    fn hidden(&self) -> &'static str {
        "absent"
    }
    fn with_hidden(self, _: u8) -> &'static str
    where
        Self: Sized,
    {
        "absent"
    }
    fn set_hidden(&mut self, _: u8) -> &'static str {
        "absent"
    }
}

bitfield! {
    #[derive(Clone, Copy)]
    struct Configured(u8) {
        #[cfg(any())]
        hidden: u8 @ 0..4,
        /// Kept: its condition holds.
        #[cfg(all())]
        #[allow(dead_code)]
        kept: u8 @ 4..8,
    }
}
impl Fallback for Configured {}

#[test]
fn field_attributes_stand_on_every_accessor() {
    let mut c = Configured(0x5A);
    assert_eq!(c.hidden(), "absent");
    assert_eq!(c.set_hidden(1), "absent");
    assert_eq!(c.with_hidden(1), "absent");
    assert_eq!(c.kept(), 0x5);
    c.set_kept(0x7);
    assert_eq!(c.with_kept(0x1).0, 0x1A);
    assert_eq!(c.0, 0x7A);
}

mod device {
    pub mod regs {
        use morvane_macros::bitfield;

        bitfield! {
            #[derive(Clone, Copy)]
            pub struct Control(pub u32) {
                pub enable: bool @ 0,
                pub(crate) speed: u8 @ 1..4,
                pub(super) channel: u8 @ 4..8,
                pub(in crate::device) gain: u8 @ 8..12,
                pub(self) secret: u8 @ 12..16,
                private: u8 @ 16..20,
            }
        }

        pub fn private_fields(c: Control) -> (u8, u8) {
            (c.secret(), c.with_private(9).private())
        }
    }

    pub fn from_parent(c: regs::Control) -> (u8, u8) {
        (c.channel(), c.with_gain(3).gain())
    }
}

#[test]
fn accessors_take_the_field_visibility() {
    use device::regs::Control;
    let c = Control(0).with_enable(true).with_speed(5);
    assert!(c.enable());
    assert_eq!(c.speed(), 5);
    assert_eq!(c.0, 0b1011);
    assert_eq!(device::from_parent(Control(0x0000_0070)), (7, 3));
    assert_eq!(device::regs::private_fields(Control(0x0000_B000)), (0xB, 9));
}

macro_rules! register {
    ($name:ident, $storage:ty, $field:ty, $conv:ty) => {
        bitfield! {
            #[derive(Clone, Copy)]
            struct $name($storage): Debug, FromRaw, IntoRaw, DerefRaw {
                value: $field @ 0..4,
                whole: $field @ ..,
                converted: $field [get $conv] @ 4; 4,
                bit: bool @ 7,
            }
        }
    };
}

register!(Wrapped, u16, u8, u32);

#[test]
fn types_passed_through_a_declarative_macro() {
    let w = Wrapped::from(0x00A3u16);
    assert_eq!(w.value(), 3);
    assert_eq!(w.whole(), 0xA3);
    assert_eq!(w.converted(), 0xAu32);
    assert!(w.bit());
    let w = w.with_converted(2).with_bit(false).with_value(1);
    assert_eq!(u16::from(w), 0x21);
    assert_eq!(*w, 0x21);
    assert_eq!(format!("{:?}", w), "Wrapped { 0: 33, value: 1, whole: 33, converted: 2, bit: false }");
}
