// The compiler boundary. Any bytes: decoding them and running the C entry
// point on them never crashes. Bytes that lex: their tokens survive encoding
// and decoding (spans included), and the entry point expands them without
// failing into exactly the tokens and spans that the macro itself gives, so
// no user input reaches the failure path.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checks.hpp"
#include "host/wire.hpp"

namespace {

// The first difference of spans (a group's delimiters included) between
// two streams of the same shape, or "".
std::string span_difference(const syntax::TokenStream& a, const syntax::TokenStream& b) {
  std::vector<std::pair<const syntax::TokenStream*, const syntax::TokenStream*>> work{{&a, &b}};
  while (!work.empty()) {
    auto [x, y] = work.back();
    work.pop_back();
    for (std::size_t i = 0; i < x->size() && i < y->size(); ++i) {
      const syntax::TokenTree& s = (*x)[i];
      const syntax::TokenTree& t = (*y)[i];
      if (s.span != t.span || (s.is_group() && (s.open != t.open || s.close != t.close))) {
        return fuzz::describe(s) + ": span " + std::to_string(s.span.id) + " vs " + std::to_string(t.span.id);
      }
      if (s.is_group()) work.emplace_back(&s.stream, &t.stream);
    }
  }
  return {};
}

std::uint32_t span_table_size(const syntax::TokenStream& stream) {
  std::uint32_t size = 1;
  syntax::for_each_tree(stream, [&](const syntax::TokenTree& tree) {
    size = std::max({size, tree.span.id + 1, tree.open.id + 1, tree.close.id + 1});
  });
  return size;
}

void expect_same(const syntax::TokenStream& got, const syntax::TokenStream& want, std::string_view what,
                 std::string_view input) {
  std::string diff = fuzz::difference(got, want);
  if (diff.empty()) diff = span_difference(got, want);
  if (!diff.empty()) fuzz::fail(what, input, diff);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  // The bytes as a boundary buffer.
  (void)host::decode(data, size);
  std::uint8_t* output = nullptr;
  std::size_t output_size = 0;
  morvane_macros_bitfield(data, size, &output, &output_size);
  morvane_macros_free(output, output_size);

  // The bytes as source text.
  syntax::SourceMap map;
  syntax::Result<syntax::TokenStream> lexed = syntax::lex(text, map);
  if (!lexed) return 0;
  syntax::TokenStream tokens = text.find('$') != std::string_view::npos
                                   ? fuzz::convert_invisible(*lexed, fuzz::Invisible::Make)
                                   : *lexed;
  std::vector<std::uint8_t> buffer = host::encode(tokens, span_table_size(tokens));
  syntax::Result<host::Decoded> decoded = host::decode(buffer.data(), buffer.size());
  if (!decoded) fuzz::fail("an encoded stream does not decode", text, decoded.error().message);
  expect_same(decoded->stream, tokens, "decoding an encoded stream gives other tokens", text);

  host::Expansion expansion = host::expand(buffer.data(), buffer.size());
  if (!expansion.ok) fuzz::fail("the entry point failed on lexed input", text, expansion.failure);
  syntax::Result<host::Decoded> out = host::decode(expansion.output.data(), expansion.output.size());
  if (!out) fuzz::fail("the entry point's output does not decode", text, out.error().message);
  expect_same(out->stream, morvane::bitfield(tokens), "the entry point's output is not the macro's", text);
  return 0;
}
