// A procedural macro that prints how the compiler tokenizes a file.
extern crate proc_macro;
use proc_macro::{Delimiter, Spacing, TokenStream, TokenTree};
use std::fmt::Write;

fn walk(stream: TokenStream, depth: usize, out: &mut String) {
    for tree in stream {
        let indent = "  ".repeat(depth);
        match tree {
            TokenTree::Ident(i) => writeln!(out, "{}ident {}", indent, i).unwrap(),
            TokenTree::Literal(l) => writeln!(out, "{}literal {}", indent, l).unwrap(),
            TokenTree::Punct(p) => writeln!(out, "{}punct {} {}", indent, p.as_char(),
                if p.spacing() == Spacing::Joint { "joint" } else { "alone" }).unwrap(),
            TokenTree::Group(g) => {
                let (o, c) = match g.delimiter() {
                    Delimiter::Parenthesis => ("(", ")"), Delimiter::Bracket => ("[", "]"),
                    Delimiter::Brace => ("{", "}"), Delimiter::None => ("<invisible", "invisible>"),
                };
                writeln!(out, "{}group {}", indent, o).unwrap();
                walk(g.stream(), depth + 1, out);
                writeln!(out, "{}group {}", indent, c).unwrap();
            }
        }
    }
}

/// `dump!("LIST")`: for each line `IN OUT` of the file LIST, writes the tokens of IN to OUT.
#[proc_macro]
pub fn dump(input: TokenStream) -> TokenStream {
    let list = input.to_string();
    let list = list.trim_matches('"');
    for line in std::fs::read_to_string(list).unwrap().lines() {
        let mut parts = line.split(' ');
        let (src, dst) = (parts.next().unwrap(), parts.next().unwrap());
        let text = std::fs::read_to_string(src).unwrap_or_default();
        let mut out = String::new();
        match std::panic::catch_unwind(|| text.parse::<TokenStream>()) {
            Ok(Ok(ts)) => walk(ts, 0, &mut out),
            Ok(Err(e)) => out = format!("LEX ERROR {:?}\n", e),
            Err(_) => out = "PANIC\n".to_string(),
        }
        std::fs::write(dst, out).unwrap();
    }
    TokenStream::new()
}
