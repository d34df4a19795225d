use morvane_macros::bitfield;

// Without the test-only hook the identifier is ordinary input.
bitfield! { __morvane_internal_failure }

fn main() {}
