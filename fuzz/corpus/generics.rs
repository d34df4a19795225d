/// A register over any storage.
#[repr(transparent)]
pub(crate) struct Gen<'a, T: Copy + 'a, const N: usize = 3>(pub(crate) &'a T): Debug where T: ::core::fmt::Debug {
    #[doc = "first"]
    pub(super) r#type: <T as Tr>::A [try_both Option<Vec<u8>>] @ 0..N,
    pub(in crate::a) f: fn(u8) -> u16 @ ..,
}
