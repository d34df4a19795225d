//! `bitfield!`: declares a structure whose fields are spans of bits of one
//! storage value, with a getter, a builder and a setter per field.
//!
//! The macro itself runs in a C++ engine compiled by `build.rs`. This file is
//! the compiler's side of it: it writes the invocation's tokens into one
//! buffer (format in `src/host/wire.hpp`), hands it to the engine, and turns
//! the engine's buffer back into tokens. Spans stay here, in a table the
//! engine refers to by index; index 0 is the call site.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

extern "C" {
    fn morvane_macros_bitfield(
        input: *const u8,
        input_size: usize,
        output: *mut *mut u8,
        output_size: *mut usize,
    ) -> u32;
    fn morvane_macros_free(buffer: *mut u8, size: usize);
}

const STATUS_OK: u32 = 0;

const KIND_IDENT: u8 = 0;
const KIND_PUNCT: u8 = 1;
const KIND_LITERAL: u8 = 2;
const KIND_GROUP: u8 = 3;

/// Declares a bit-field structure: a tuple struct over a storage value, with
/// accessors for each field's bits.
#[proc_macro]
pub fn bitfield(input: TokenStream) -> TokenStream {
    let (buffer, spans) = encode(input);
    let output = Expansion::run(&buffer);
    match output.status {
        STATUS_OK => decode(output.bytes(), &spans),
        _ if output.bytes().is_empty() => {
            panic!("internal error: the bitfield! engine failed without a message")
        }
        _ => panic!("{}", String::from_utf8_lossy(output.bytes())),
    }
}

/// The engine's result buffer, released when dropped (a panic while the
/// output is rebuilt included).
struct Expansion {
    status: u32,
    data: *mut u8,
    size: usize,
}

impl Expansion {
    fn run(input: &[u8]) -> Expansion {
        let mut data = std::ptr::null_mut();
        let mut size = 0;
        // SAFETY: the input slice is valid for its length; the engine writes
        // the two out-parameters and catches every failure on its side.
        let status =
            unsafe { morvane_macros_bitfield(input.as_ptr(), input.len(), &mut data, &mut size) };
        Expansion { status, data, size }
    }

    fn bytes(&self) -> &[u8] {
        if self.data.is_null() {
            return &[];
        }
        // SAFETY: the engine returned `size` initialised bytes at `data`,
        // which stay alive until `morvane_macros_free`.
        unsafe { std::slice::from_raw_parts(self.data, self.size) }
    }
}

impl Drop for Expansion {
    fn drop(&mut self) {
        // SAFETY: `data` came from the engine (or is null) and is freed once.
        unsafe { morvane_macros_free(self.data, self.size) }
    }
}

fn put_u32(out: &mut Vec<u8>, value: u32) {
    out.extend_from_slice(&value.to_le_bytes());
}

fn put_count(out: &mut Vec<u8>, value: usize) {
    put_u32(
        out,
        u32::try_from(value).expect("token stream too large for the bitfield! engine"),
    );
}

fn put_text(out: &mut Vec<u8>, text: &str) {
    put_count(out, text.len());
    out.extend_from_slice(text.as_bytes());
}

fn put_span(out: &mut Vec<u8>, spans: &mut Vec<Span>, span: Span) {
    put_count(out, spans.len());
    spans.push(span);
}

/// Writes `input` into the engine's format, depth-first without recursion.
/// Every count is written as a placeholder and filled in once its stream
/// has been walked.
fn encode(input: TokenStream) -> (Vec<u8>, Spans) {
    let mut out = Vec::new();
    let mut spans = Spans {
        spans: vec![Span::call_site()],
        literals: Vec::new(),
    };
    put_u32(&mut out, 0); // span table size, known at the end
    let mut stack = vec![(input.into_iter(), out.len(), 0u32)];
    put_u32(&mut out, 0);
    while let Some((trees, _, count)) = stack.last_mut() {
        let tree = match trees.next() {
            Some(tree) => tree,
            None => {
                let (_, at, count) = stack.pop().unwrap();
                out[at..at + 4].copy_from_slice(&count.to_le_bytes());
                continue;
            }
        };
        *count += 1;
        match tree {
            TokenTree::Ident(ident) => {
                out.push(KIND_IDENT);
                put_span(&mut out, &mut spans.spans, ident.span());
                put_text(&mut out, &ident.to_string());
            }
            TokenTree::Punct(punct) => {
                out.push(KIND_PUNCT);
                put_span(&mut out, &mut spans.spans, punct.span());
                out.push(punct.as_char() as u8);
                out.push(matches!(punct.spacing(), Spacing::Joint) as u8);
            }
            TokenTree::Literal(literal) => {
                out.push(KIND_LITERAL);
                spans.literals.push((spans.spans.len(), literal.clone()));
                put_span(&mut out, &mut spans.spans, literal.span());
                put_text(&mut out, &literal.to_string());
            }
            TokenTree::Group(group) => {
                out.push(KIND_GROUP);
                put_span(&mut out, &mut spans.spans, group.span());
                put_span(&mut out, &mut spans.spans, group.span_open());
                put_span(&mut out, &mut spans.spans, group.span_close());
                out.push(match group.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                });
                let at = out.len();
                put_u32(&mut out, 0);
                stack.push((group.stream().into_iter(), at, 0));
            }
        }
    }
    let span_count =
        u32::try_from(spans.spans.len()).expect("token stream too large for the bitfield! engine");
    out[0..4].copy_from_slice(&span_count.to_le_bytes());
    (out, spans)
}

/// What the output refers to by index: the spans of the input (0 is the call
/// site), and the input's literals by the index of their span, so that a
/// literal passed through is reused instead of parsed again.
struct Spans {
    spans: Vec<Span>,
    literals: Vec<(usize, Literal)>,
}

impl Spans {
    fn literal(&self, span: usize, text: &str) -> Option<Literal> {
        let at = self.literals.binary_search_by_key(&span, |(index, _)| *index).ok()?;
        let literal = &self.literals[at].1;
        (literal.to_string() == text).then(|| literal.clone())
    }
}

/// A literal made without asking the compiler to parse it, when its text is
/// one that the constructors of `Literal` print back exactly: a decimal
/// integer without suffix or leading zero, or a string of identifier
/// characters and spaces.
fn plain_literal(text: &str) -> Option<Literal> {
    let bytes = text.as_bytes();
    match bytes.first()? {
        b'1'..=b'9' if bytes.iter().all(u8::is_ascii_digit) => {
            text.parse::<u128>().ok().map(Literal::u128_unsuffixed)
        }
        b'0' if bytes.len() == 1 => Some(Literal::u8_unsuffixed(0)),
        b'"' if bytes.len() >= 2
            && bytes[bytes.len() - 1] == b'"'
            && bytes[1..bytes.len() - 1]
                .iter()
                .all(|&b| b.is_ascii_alphanumeric() || b == b'_' || b == b' ') =>
        {
            Some(Literal::string(&text[1..text.len() - 1]))
        }
        _ => None,
    }
}

/// A cursor over the engine's output. Any break of the format is a broken
/// invariant of the engine, reported as a panic.
struct Reader<'a> {
    bytes: &'a [u8],
    spans: &'a [Span],
    last_span: usize,
}

impl<'a> Reader<'a> {
    fn take(&mut self, n: usize) -> &'a [u8] {
        if self.bytes.len() < n {
            malformed("truncated");
        }
        let (head, rest) = self.bytes.split_at(n);
        self.bytes = rest;
        head
    }

    /// Room to reserve for `count` trees: the count, unless the bytes left
    /// cannot hold that many records (the smallest takes 7 bytes).
    fn room_for(&self, count: u32) -> usize {
        (count as usize).min(self.bytes.len() / 7)
    }

    fn u8(&mut self) -> u8 {
        self.take(1)[0]
    }

    fn u32(&mut self) -> u32 {
        u32::from_le_bytes(self.take(4).try_into().unwrap())
    }

    fn span(&mut self) -> Span {
        let index = self.u32() as usize;
        self.last_span = index;
        match self.spans.get(index) {
            Some(span) => *span,
            None => malformed("unknown span"),
        }
    }

    fn text(&mut self) -> &'a str {
        let n = self.u32() as usize;
        match std::str::from_utf8(self.take(n)) {
            Ok(text) => text,
            Err(_) => malformed("text is not UTF-8"),
        }
    }
}

fn malformed(what: &str) -> ! {
    panic!("internal error: malformed expansion from the bitfield! engine: {what}")
}

/// Rebuilds the engine's output, depth-first without recursion: each open
/// group keeps its finished children until its count is reached.
fn decode(bytes: &[u8], table: &Spans) -> TokenStream {
    struct Frame {
        trees: Vec<TokenTree>,
        remaining: u32,
        delimiter: Delimiter,
        span: Span,
    }
    let mut input = Reader {
        bytes,
        spans: &table.spans,
        last_span: 0,
    };
    if input.u32() as usize != table.spans.len() {
        malformed("span table size differs");
    }
    let roots = input.u32();
    let mut stack = vec![Frame {
        trees: Vec::with_capacity(input.room_for(roots)),
        remaining: roots,
        delimiter: Delimiter::None,
        span: Span::call_site(),
    }];
    loop {
        let top = stack.last_mut().unwrap();
        if top.remaining == 0 {
            if stack.len() == 1 {
                break;
            }
            let done = stack.pop().unwrap();
            let mut group = Group::new(done.delimiter, done.trees.into_iter().collect());
            group.set_span(done.span);
            stack
                .last_mut()
                .unwrap()
                .trees
                .push(TokenTree::Group(group));
            continue;
        }
        top.remaining -= 1;
        let kind = input.u8();
        let span = input.span();
        let tree = match kind {
            KIND_IDENT => {
                let text = input.text();
                TokenTree::Ident(match text.strip_prefix("r#") {
                    Some(raw) => Ident::new_raw(raw, span),
                    None => Ident::new(text, span),
                })
            }
            KIND_PUNCT => {
                let c = input.u8() as char;
                let spacing = if input.u8() == 1 {
                    Spacing::Joint
                } else {
                    Spacing::Alone
                };
                let mut punct = Punct::new(c, spacing);
                punct.set_span(span);
                TokenTree::Punct(punct)
            }
            KIND_LITERAL => {
                let index = input.last_span;
                let text = input.text();
                let made = plain_literal(text).or_else(|| table.literal(index, text));
                let mut literal: Literal = match made {
                    Some(literal) => literal,
                    None => match text.parse() {
                        Ok(literal) => literal,
                        Err(_) => malformed("not a literal"),
                    },
                };
                literal.set_span(span);
                TokenTree::Literal(literal)
            }
            KIND_GROUP => {
                // The compiler sets a group's span as a whole: the opening
                // and closing spans follow it.
                let _open = input.span();
                let _close = input.span();
                let delimiter = match input.u8() {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    _ => malformed("unknown delimiter"),
                };
                let remaining = input.u32();
                stack.push(Frame {
                    trees: Vec::with_capacity(input.room_for(remaining)),
                    remaining,
                    delimiter,
                    span,
                });
                continue;
            }
            _ => malformed("unknown token kind"),
        };
        stack.last_mut().unwrap().trees.push(tree);
    }
    if !input.bytes.is_empty() {
        malformed("bytes after the token stream");
    }
    stack.pop().unwrap().trees.into_iter().collect()
}
