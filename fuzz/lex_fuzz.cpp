// The lexer on raw bytes: it never crashes; when it accepts the bytes, every
// token has a recorded span, and printing the tokens and lexing the text
// again gives the same tokens.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  syntax::SourceMap map;
  syntax::Result<syntax::TokenStream> tokens = syntax::lex(text, map);
  if (!tokens) return 0;
  if (!fuzz::all_spans_recorded(*tokens, map)) fuzz::fail("a lexed token has no recorded span", text);
  fuzz::check_round_trip(*tokens, text, "lexed input");
  return 0;
}
