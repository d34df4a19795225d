// Rust source text to tokens, and tokens back to text.
#pragma once

#include <string>
#include <string_view>

#include "error.hpp"
#include "tokens.hpp"

namespace syntax {

// Lexes `source` into a token stream. Every token gets a span recorded in
// `map` (line and column of its first character); groups get their opening
// and closing spans, and their whole span is the opening one. Comments are
// dropped except doc comments, which become `#[doc = "..."]` (outer) and
// `#![doc = "..."]` (inner) as the compiler makes them. Bad input is an
// error with the span where it occurs.
Result<TokenStream> lex(std::string_view source, SourceMap& map);

// Lexes text whose spans do not matter: every token gets `span`.
Result<TokenStream> lex_with_span(std::string_view source, Span span);

// Prints a stream as text that lexes back into the same tokens, spacing
// included: joint punctuation stays joint, tokens that would fuse are kept
// apart.
std::string to_string(const TokenStream& stream);

}  // namespace syntax
