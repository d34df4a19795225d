// The lexer on raw bytes: it never crashes; when it accepts the bytes, every
// token has a recorded span, printing the tokens and lexing the text again
// gives the same tokens, the other entry points agree with it, and the text
// quoted as a string literal lexes as that one literal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  syntax::SourceMap map;
  syntax::Result<syntax::TokenStream> tokens = syntax::lex(text, map);

  syntax::Result<syntax::TokenStream> same_span = syntax::lex_with_span(text, syntax::call_site);
  if (same_span.ok() != tokens.ok()) fuzz::fail("lex and lex_with_span disagree on whether the text lexes", text);
  std::string_view first_line = text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;  // after a BOM
  if (first_line.substr(0, 2) != "#!") {
    syntax::SourceMap file_map;
    syntax::Result<syntax::TokenStream> file = syntax::lex_file(text, file_map);
    if (file.ok() != tokens.ok()) fuzz::fail("lex and lex_file disagree on whether the text lexes", text);
    if (file && tokens) {
      std::string diff = fuzz::difference(*file, *tokens);
      if (!diff.empty()) fuzz::fail("lex_file gives other tokens than lex", text, diff);
    }
  }
  if (!tokens) return 0;
  std::string diff = fuzz::difference(*same_span, *tokens);
  if (!diff.empty()) fuzz::fail("lex_with_span gives other tokens than lex", text, diff);

  if (!fuzz::all_spans_recorded(*tokens, map)) fuzz::fail("a lexed token has no recorded span", text);
  fuzz::check_round_trip(*tokens, text, "lexed input");

  // Accepted text is valid UTF-8, which any string literal can hold.
  std::string quoted = syntax::string_literal(text);
  syntax::Result<syntax::TokenStream> literal = syntax::lex_with_span(quoted, syntax::call_site);
  if (!literal || literal->size() != 1 || !(*literal)[0].is_literal() || (*literal)[0].text != quoted) {
    fuzz::fail("string_literal gives text that is not one string literal", text,
               "quoted:\n" + quoted + (literal ? "" : "\nlex error: " + literal.error().message));
  }
  return 0;
}
