//! Doc comments of a field reach its getter, builder and setter: with
//! `missing_docs` denied, a public accessor without them fails the build.
#![deny(missing_docs)]

use morvane_macros::bitfield;

bitfield! {
    /// A status register.
    #[derive(Clone, Copy)]
    pub struct Status(u8) {
        /// The ready flag.
        pub ready: bool @ 0,
        /// The error count.
        #[doc = "Saturates at 7."]
        pub errors: u8 @ 1..=3,
        /// The raw level, read only.
        pub level: u8 [ro] @ 4; 4,
    }
}

#[test]
fn documented_accessors_compile_and_work() {
    let s = Status(0).with_ready(true).with_errors(7);
    assert!(s.ready());
    assert_eq!(s.errors(), 7);
    assert_eq!(Status(0xC0).level(), 0xC);
}
