#[derive($(Clone), Copy)] $(pub) struct $(Reg)($(pub) $(u32)): Debug, IntoRaw {
    $(a): $(u8) [get $(u16)] @ $(0)..$(4),
    $(pub(crate)) b: $(Vec<u8>) [try_both $(Mode)] @ $(3),
    c: $($(u8)) [read_only] @ $(-1)..=$(true),
    d: $(&'static str) @ ..,
}
