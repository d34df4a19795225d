struct Spans(u64) {
    single: bool @ 3,
    range: u8 @ 0..4,
    inclusive: u8 @ 0..=3,
    offset: u16 @ 2; 4,
    full: u64 @ ..,
    negative: u8 @ -1..true,
    chars: u8 @ 'x'; 'y',
    float: u8 @ 1.5,
    suffixed: u8 @ 2u32..5u32,
    string: u8 @ "s"
}
