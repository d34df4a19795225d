// Rust source text to tokens, and tokens back to text.
#pragma once

#include <string>
#include <string_view>

#include "error.hpp"
#include "tokens.hpp"

namespace syntax {

// Lexes `source` into a token stream. Every token gets a span recorded in
// `map` (line and column of its first character, both 1-based, the column
// counted in characters); groups get their opening and closing spans, and
// their whole span is the opening one. Comments are dropped except doc
// comments, which become `#[doc = "..."]` (outer) and `#![doc = "..."]`
// (inner) exactly as the compiler hands them to a procedural macro: `#`,
// for inner ones `!`, both alone, then a bracket group of `doc`, `=` and a
// string literal of the text after the comment marker, escaped as
// `char::escape_debug` escapes it (quotes, backslash, line breaks, tabs,
// unprintable characters); all with the comment's span. Bad input is an
// error with the span where it occurs.
//
// The lexical grammar is that of the current edition, with two leniencies
// of the older ones: an identifier directly followed by `#`, `'` or `"`
// that forms no literal (`a#b`, `match"x"`) and a run of `#` (`##`) are
// separate tokens instead of reserved-prefix errors. Identifiers are not
// NFC-normalised.
Result<TokenStream> lex(std::string_view source, SourceMap& map);

// Lexes the text of a whole source file: as `lex`, but a first line `#!...`
// that does not begin an inner attribute (a shebang) is no part of the
// tokens. Positions stay those of the file.
Result<TokenStream> lex_file(std::string_view text, SourceMap& map);

// Lexes text whose spans do not matter: every token gets `span`.
Result<TokenStream> lex_with_span(std::string_view source, Span span);

// Prints a stream as text that lexes back into the same tokens, spacing
// included: joint punctuation stays joint, tokens that would fuse are kept
// apart. Statements and brace groups are put on lines of their own.
std::string to_string(const TokenStream& stream);

// The text of a string literal token holding `text` (UTF-8), escaped
// character by character as the compiler escapes it (`char::escape_debug`):
// string_literal("say \"hi\"\n") is `"say \"hi\"\n"`.
std::string string_literal(std::string_view text);

// The first place where two streams differ in kind, text, spacing,
// delimiter or length, described for a reader (e.g. "token 2 > 1: expected
// ident `a`, found punct `+` (alone)"); empty when they are the same.
// Spans are not compared.
std::string first_difference(const TokenStream& actual, const TokenStream& expected);

}  // namespace syntax
