use morvane_macros::bitfield;

// Fragments that a declarative macro passes on (`ty`, `literal`) arrive in
// invisible groups; they read like the tokens they hold, so only `x` is wrong.

macro_rules! declare {
    ($name:ident, $storage:ty, $field:ty, $bit:literal, $end:literal) => {
        bitfield! {
            struct $name($storage): Debug {
                a: $field [$field] @ $bit,
                b: $field @ $bit..$end,
                c: $field @ $bit x,
            }
        }
    };
}

declare!(Fragments, u32, u8, 3, 5);

fn main() {}
