// Helpers shared by the C++ tests: lexing text into tokens with known
// positions, naming a span's position, and comparing streams token by token.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "syntax/lex.hpp"
#include "syntax/tokens.hpp"

// Tokens lexed from a test's text, with the table that gives each span's
// line and column.
struct Lexed {
  syntax::SourceMap map;
  syntax::TokenStream tokens;
};

// "line:column" of a span of `map`, or "call site" for span 0.
inline std::string where(const syntax::SourceMap& map, syntax::Span span) {
  if (span == syntax::call_site) return "call site";
  syntax::SourceLocation at = map.location(span);
  return std::to_string(at.line) + ":" + std::to_string(at.column);
}

// Lexes text that the test expects to be valid; a lex error fails the test
// (and leaves the tokens empty).
inline Lexed lex_ok(std::string_view text) {
  Lexed out;
  syntax::Result<syntax::TokenStream> tokens = syntax::lex(text, out.map);
  if (!tokens) {
    ADD_FAILURE() << "lex error at " << where(out.map, tokens.error().start) << ": " << tokens.error().message
                  << "\n  in: " << text;
    return out;
  }
  out.tokens = tokens.take();
  return out;
}

// Lexes valid text with every span the call site, e.g. an expected expansion.
inline syntax::TokenStream tokens_of(std::string_view text) {
  syntax::Result<syntax::TokenStream> tokens = syntax::lex_with_span(text, syntax::call_site);
  if (!tokens) {
    ADD_FAILURE() << "lex error: " << tokens.error().message << "\n  in: " << text;
    return {};
  }
  return tokens.take();
}

// The first difference of two streams in kind, text, spacing, delimiter or
// length (spans are not compared), or "" when they are the same:
//   EXPECT_EQ(difference(actual, tokens_of("a + b")), "");
inline std::string difference(const syntax::TokenStream& actual, const syntax::TokenStream& expected) {
  std::string d = syntax::first_difference(actual, expected);
  if (d.empty()) return d;
  return d + "\n  actual:   " + syntax::to_string(actual) + "\n  expected: " + syntax::to_string(expected);
}
