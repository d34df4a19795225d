//! `passthrough! { ... }` expands to its input, taken apart and rebuilt one
//! token tree at a time with the compiler's constructors, spans kept: the
//! round trip that any function-like procedural macro pays for the tokens it
//! hands back, with no parsing at all.
//!
//! `reparse! { ... }` expands to its input printed as text and parsed back
//! with one call: the other way for a macro to hand tokens over, every
//! token then at the call site.

use proc_macro::{Group, Ident, Literal, Punct, TokenStream, TokenTree};

#[proc_macro]
pub fn passthrough(input: TokenStream) -> TokenStream {
    rebuild(input)
}

#[proc_macro]
pub fn reparse(input: TokenStream) -> TokenStream {
    // Printed tokens always parse back; keep the input if they did not.
    input.to_string().parse().unwrap_or(input)
}

fn rebuild(stream: TokenStream) -> TokenStream {
    stream.into_iter().map(rebuild_tree).collect()
}

fn rebuild_tree(tree: TokenTree) -> TokenTree {
    match tree {
        TokenTree::Group(group) => {
            let mut copy = Group::new(group.delimiter(), rebuild(group.stream()));
            copy.set_span(group.span());
            copy.into()
        }
        TokenTree::Ident(ident) => {
            let text = ident.to_string();
            match text.strip_prefix("r#") {
                Some(raw) => Ident::new_raw(raw, ident.span()).into(),
                None => Ident::new(&text, ident.span()).into(),
            }
        }
        TokenTree::Punct(punct) => {
            let mut copy = Punct::new(punct.as_char(), punct.spacing());
            copy.set_span(punct.span());
            copy.into()
        }
        TokenTree::Literal(literal) => match literal.to_string().parse::<Literal>() {
            Ok(mut copy) => {
                copy.set_span(literal.span());
                copy.into()
            }
            // A literal's own text always parses back; keep the original if not.
            Err(_) => literal.into(),
        },
    }
}
