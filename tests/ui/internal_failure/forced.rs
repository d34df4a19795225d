use morvane_macros::bitfield;

bitfield! { __morvane_internal_failure }

// The invocations around the failed one still expand.
bitfield! {
    struct Fine(u8) {
        a: bool @ 0,
    }
}

fn main() {
    assert!(Fine(1).a());
}
