/*
 * Tests the byte format that carries token streams across the C boundary, then the boundary
 * itself. Streams are built by hand or lexed, turned into bytes by `host::encode`, read back by
 * `host::decode` and compared; malformed buffers are put together byte by byte to break a chosen
 * rule. The boundary tests size the span table, encode, pass the bytes to the C function through
 * `call` and decode the answer. Spans are handles into a table whose size travels with the stream,
 * so stream and span count have to be kept in step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/wire.hpp"
#include "syntax/lex.hpp"
#include "test_support.hpp"
#include "syntax/tokens.hpp"

using namespace syntax;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Token trees compared field by field, contents included, without recursion.
void expect_same(const TokenStream& want, const TokenStream& got) {
  std::vector<std::pair<const TokenStream*, const TokenStream*>> work{{&want, &got}};
  while (!work.empty()) {
    auto [a, b] = work.back();
    work.pop_back();
    // Fatal, since `b` is indexed with a bound taken from `a`. A failed ASSERT leaves just this
    // function; the calling test goes on.
    ASSERT_EQ(a->size(), b->size());
    for (std::size_t i = 0; i < a->size(); ++i) {
      const TokenTree& x = (*a)[i];
      const TokenTree& y = (*b)[i];
      ASSERT_EQ(x.kind, y.kind) << "token " << i;
      EXPECT_EQ(x.text, y.text);
      EXPECT_EQ(x.span, y.span) << x.text;
      if (x.is_punct()) {
        EXPECT_EQ(x.spacing, y.spacing) << x.text;
      }
      if (x.is_group()) {
        EXPECT_EQ(x.delimiter, y.delimiter);
        EXPECT_EQ(x.open, y.open);
        EXPECT_EQ(x.close, y.close);
        work.push_back({&x.stream, &y.stream});
      }
    }
  }
}

// The checks are EXPECT because googletest's ASSERT macros need a function returning void. The
// explicit return then keeps a failed result from being dereferenced, and the empty stream it
// yields fails a comparison with any non-empty one.
TokenStream round_trip(const TokenStream& stream, std::uint32_t span_count) {
  Bytes bytes = host::encode(stream, span_count);
  Result<host::Decoded> decoded = host::decode(bytes.data(), bytes.size());
  EXPECT_TRUE(decoded.ok()) << decoded.error().message;
  if (!decoded) return {};
  EXPECT_EQ(decoded->span_count, span_count);
  return decoded->stream;
}

void put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// `#[doc = "x"] pub(crate) r#type: Vec<'a, u8> = { -1.5e3f64 } [..] ;` and an
// invisible group, every token with its own span.
TokenStream every_kind() {
  // Handles are dealt out in call order, so tokens inside groups get the low numbers: `doc` has 1,
  // its `=` has 2, the string 3, and the final `;` has 37.
  std::uint32_t next = 1;
  auto s = [&] { return Span{next++}; };
  auto group = [&](Delimiter d, TokenStream inner) {
    // Declarators are initialised left to right, which fixes the numbering: the first bracket
    // group gets 12, 13 and 14. Calls to `s()` written as arguments would run in an unspecified
    // order.
    Span span = s(), open = s(), close = s();
    return TokenTree::group(d, std::move(inner), span, open, close);
  };
  TokenStream doc;
  doc.push(TokenTree::ident("doc", s()));
  doc.push(TokenTree::punct('=', Spacing::Alone, s()));
  doc.push(TokenTree::literal("\"x\\n\\u{1F600}\"", s()));
  TokenStream crate;
  crate.push(TokenTree::ident("crate", s()));
  TokenStream block;
  block.push(TokenTree::punct('-', Spacing::Alone, s()));
  block.push(TokenTree::literal("1.5e3f64", s()));
  TokenStream dots;
  dots.push(TokenTree::punct('.', Spacing::Joint, s()));
  dots.push(TokenTree::punct('.', Spacing::Alone, s()));
  TokenStream invisible;
  invisible.push(TokenTree::literal("b'\\''", s()));
  invisible.push(TokenTree::literal("r#\"raw\"#", s()));

  TokenStream out;
  out.push(TokenTree::punct('#', Spacing::Alone, s()));
  out.push(group(Delimiter::Bracket, doc));
  out.push(TokenTree::ident("pub", s()));
  out.push(group(Delimiter::Parenthesis, crate));
  out.push(TokenTree::ident("r#type", s()));
  out.push(TokenTree::punct(':', Spacing::Alone, s()));
  out.push(TokenTree::ident("Vec", s()));
  out.push(TokenTree::punct('<', Spacing::Alone, s()));
  out.push(TokenTree::punct('\'', Spacing::Joint, s()));
  out.push(TokenTree::ident("a", s()));
  out.push(TokenTree::punct(',', Spacing::Alone, s()));
  out.push(TokenTree::ident("u8", Span{0}));
  out.push(TokenTree::punct('>', Spacing::Alone, s()));
  out.push(TokenTree::punct('=', Spacing::Alone, s()));
  out.push(group(Delimiter::Brace, block));
  out.push(group(Delimiter::Bracket, dots));
  out.push(TokenTree::group(Delimiter::None, invisible, Span{0}));
  out.push(group(Delimiter::Parenthesis, {}));
  out.push(TokenTree::punct(';', Spacing::Alone, s()));
  return out;
}

// Has to exceed the highest handle in `every_kind`, now 37, or `encode` throws. That leaves room
// for 26 more calls of `s()`.
constexpr std::uint32_t every_kind_spans = 64;

TEST(Wire, RoundTripKeepsEveryKindSpanSpacingAndDelimiter) {
  TokenStream stream = every_kind();
  expect_same(stream, round_trip(stream, every_kind_spans));
  expect_same(TokenStream{}, round_trip(TokenStream{}, 1));
}

TEST(Wire, LayoutIsLittleEndianLengthPrefixed) {
  TokenStream stream;
  stream.push(TokenTree::ident("ab", Span{2}));
  stream.push(TokenTree::punct(':', Spacing::Joint, Span{0x01020304}));
  TokenStream inner;
  inner.push(TokenTree::literal("7", Span{1}));
  stream.push(TokenTree::group(Delimiter::Bracket, inner, Span{3}, Span{4}, Span{5}));
  // The header counts the three roots, not all four trees: the literal is counted by its group and
  // follows the group's record directly. A record starts with its kind (0 identifier, 1
  // punctuation, 2 literal, 3 group) and span. Text is preceded by its length; a group adds its
  // open and close spans, delimiter and child count.
  Bytes want = {0x05, 0x03, 0x02, 0x01,  // span table size
                3, 0, 0, 0,              // trees
                0, 2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b',
                1, 4, 3, 2, 1, ':', 1,
                3, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 2, 1, 0, 0, 0,
                2, 1, 0, 0, 0, 1, 0, 0, 0, '7'};
  EXPECT_EQ(host::encode(stream, 0x01020305), want);
}

// A stream nested `depth` groups deep, each level with a token after its group.
TokenStream nested(int depth) {
  // Builds from the inside out. The walk in the round-trip test relies on the shape: the innermost
  // stream has one token, the `depth` streams around it have two.
  TokenStream s;
  s.push(TokenTree::ident("core", Span{1}));
  for (int i = 0; i < depth; ++i) {
    TokenStream outer;
    outer.push(TokenTree::group(static_cast<Delimiter>(i % 4), std::move(s), Span{2}, Span{3}, Span{4}));
    outer.push(TokenTree::punct(',', Spacing::Alone, Span{5}));
    s = std::move(outer);
  }
  return s;
}

TEST(Wire, DeepNestingRoundTripsWithoutRecursion) {
  constexpr int depth = 100000;
  TokenStream stream = nested(depth);
  TokenStream back = round_trip(stream, 6);
  const TokenStream* level = &back;
  int seen = 0;
  // Descends from the outermost group, which was built last, with `i` = 99999 and so delimiter 3;
  // the next one has 2, and so on. A stream without two tokens ends the loop, so the checks
  // afterwards tell the real bottom from an early stop.
  while (level->size() == 2) {
    const TokenTree& group = (*level)[0];
    ASSERT_TRUE(group.is_group());
    ASSERT_EQ(group.delimiter, static_cast<Delimiter>((depth - 1 - seen) % 4));
    ASSERT_TRUE((*level)[1].is_punct(','));
    level = &group.stream;
    ++seen;
  }
  EXPECT_EQ(seen, depth);
  ASSERT_EQ(level->size(), 1u);
  EXPECT_TRUE((*level)[0].is_ident("core"));
}

TEST(Wire, MalformedBuffersAreRejected) {
  Bytes good = host::encode(every_kind(), every_kind_spans);
  // Every strict prefix is truncated somewhere.
  for (std::size_t n = 0; n < good.size(); ++n) {
    Result<host::Decoded> decoded = host::decode(good.data(), n);
    EXPECT_FALSE(decoded.ok()) << "prefix of " << n << " bytes";
  }
  EXPECT_FALSE(host::decode(nullptr, 0).ok());

  // The builders take the buffer by value and return it extended, so calls nest in wire order.
  // They never adjust the header, which lets a case state a count that disagrees with what
  // follows.
  auto header = [](std::uint32_t spans, std::uint32_t trees) {
    Bytes b;
    put32(b, spans);
    put32(b, trees);
    return b;
  };
  auto ident = [](Bytes b, std::uint32_t span, std::string text) {
    b.push_back(0);
    put32(b, span);
    put32(b, static_cast<std::uint32_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    return b;
  };
  auto group = [](Bytes b, std::uint8_t delimiter, std::uint32_t children) {
    b.push_back(3);
    for (int i = 0; i < 3; ++i) put32(b, 0);
    b.push_back(delimiter);
    put32(b, children);
    return b;
  };
  Bytes trailing = ident(header(1, 1), 0, "x");
  trailing.push_back(0);
  Bytes bad_kind = header(1, 1);
  bad_kind.push_back(4);
  put32(bad_kind, 0);
  Bytes bad_punct = header(1, 1);
  bad_punct.insert(bad_punct.end(), {1, 0, 0, 0, 0, 'a', 0});
  Bytes bad_spacing = header(1, 1);
  bad_spacing.insert(bad_spacing.end(), {1, 0, 0, 0, 0, '+', 2});
  Bytes long_text = header(1, 1);
  long_text.push_back(2);
  put32(long_text, 0);
  // The declared length is far more than the single byte that follows, so it has to be checked
  // against what is left before any text is read.
  put32(long_text, 0xFFFFFFFF);
  long_text.push_back('1');

  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"no span table", ident(header(0, 1), 0, "x")},
      {"span outside the table", ident(header(2, 1), 2, "x")},
      {"more roots than trees", ident(header(1, 2), 0, "x")},
      {"fewer roots than trees", ident(ident(header(1, 1), 0, "x"), 0, "y")},
      {"group counts more children than follow", ident(group(header(1, 1), 0, 2), 0, "x")},
      {"group with a huge count", group(header(1, 1), 1, 0xFFFFFFFF)},
      {"unknown delimiter", group(header(1, 1), 4, 0)},
      {"empty identifier", ident(header(1, 1), 0, "")},
      {"bytes after the stream", trailing},
      {"unknown kind", bad_kind},
      {"letter as punctuation", bad_punct},
      {"unknown spacing", bad_spacing},
      {"text longer than the buffer", long_text},
  };
  for (const Case& c : cases) {
    Result<host::Decoded> decoded = host::decode(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(decoded.ok()) << c.name;
    if (!decoded) {
      EXPECT_FALSE(decoded.error().message.empty()) << c.name;
    }
  }
  // The well-formed neighbours of those cases decode.
  Bytes flat_ok = ident(header(1, 1), 0, "x");
  EXPECT_TRUE(host::decode(flat_ok.data(), flat_ok.size()).ok());
  // Delimiter 3 is accepted where 4 was refused, and the header says one tree though two records
  // follow, since the child belongs to the group's count.
  Bytes nested_ok = ident(group(header(1, 1), 3, 1), 0, "x");
  EXPECT_TRUE(host::decode(nested_ok.data(), nested_ok.size()).ok());
}

TEST(Wire, EncodingRefusesTokensTheBoundaryCannotCarry) {
  TokenStream foreign_span;
  foreign_span.push(TokenTree::ident("x", Span{7}));
  EXPECT_THROW(host::encode(foreign_span, 7), std::exception);
  EXPECT_NO_THROW(host::encode(foreign_span, 8));

  TokenStream two_chars;
  TokenTree joined = TokenTree::punct(':', Spacing::Alone, Span{});
  joined.text = "::";
  two_chars.push(joined);
  EXPECT_THROW(host::encode(two_chars, 1), std::exception);
}

// The C entry point: results come back in a buffer of its own, and every
// failure is a message, never an exception.
struct CResult {
  std::uint32_t status;
  std::string bytes;
  bool null;
};

CResult call(const Bytes& input) {
  std::uint8_t* out = reinterpret_cast<std::uint8_t*>(&out);  // must be overwritten
  std::size_t size = 12345;
  std::uint32_t status = morvane_macros_bitfield(input.data(), input.size(), &out, &size);
  // The copy is made before the buffer is released, and the release gets the same pointer and size
  // that the call handed out.
  CResult r{status, out ? std::string(reinterpret_cast<const char*>(out), size) : std::string(), out == nullptr};
  morvane_macros_free(out, size);
  return r;
}

// The largest span handle of a stream, plus one: the table size that the
// compiler's side would have.
std::uint32_t span_table_size(const TokenStream& stream) {
  // Starts at 1, so an empty stream still gets a one-entry table. For `nested`, whose largest
  // handle is 5, the answer is 6.
  std::uint32_t size = 1;
  for_each_tree(stream, [&](const TokenTree& t) {
    for (Span span : {t.span, t.open, t.close}) size = std::max(size, span.id + 1);
  });
  return size;
}

// Failures are non-fatal here and give an empty stream, which the callers' size checks stop on
// before indexing. When the status is not ok, `bytes` is used as the failure text.
TokenStream expand_through_boundary(const TokenStream& input) {
  CResult r = call(host::encode(input, span_table_size(input)));
  EXPECT_EQ(r.status, morvane_macros_ok) << r.bytes;
  Result<host::Decoded> decoded =
      host::decode(reinterpret_cast<const std::uint8_t*>(r.bytes.data()), r.bytes.size());
  EXPECT_TRUE(decoded.ok()) << decoded.error().message;
  if (!decoded) return {};
  EXPECT_EQ(decoded->span_count, span_table_size(input));
  return decoded->stream;
}

TEST(Boundary, ExpansionComesBackOverTheInputSpanTable) {
  // The indexes below depend on this text: 0 `pub`, 1 `struct`, 2 `Flags`, 3 `(u8)`, 4 the braces,
  // inside which `ready` is at 1.
  Lexed declaration = lex_ok("pub struct Flags(u8) { pub ready: bool @ 0, }");
  TokenStream out = expand_through_boundary(declaration.tokens);
  ASSERT_GE(out.size(), 3u);
  EXPECT_TRUE(out[0].is_ident("pub"));
  EXPECT_EQ(out[0].span, declaration.tokens[0].span);
  EXPECT_TRUE(out[1].is_ident("struct"));
  // The field's name keeps its input span in the getter.
  const Span ready = declaration.tokens[4].stream[1].span;
  bool found = false;
  for_each_tree(out, [&](const TokenTree& t) { found = found || (t.is_ident("ready") && t.span == ready); });
  EXPECT_TRUE(found) << to_string(out);
}

TEST(Boundary, RejectedDeclarationComesBackAsItsCompileError) {
  // A rejected declaration still has status ok at the boundary; the error travels as tokens, a
  // `compile_error!` with a brace group, which makes three trees.
  Lexed declaration = lex_ok("struct");
  TokenStream out = expand_through_boundary(declaration.tokens);
  ASSERT_EQ(out.size(), 3u) << to_string(out);
  EXPECT_TRUE(out[0].is_ident("compile_error"));
  EXPECT_TRUE(out[1].is_punct('!'));
  EXPECT_TRUE(out[2].is_group(Delimiter::Brace));
}

TEST(Boundary, BrokenInputIsAFailureMessage) {
  CResult r = call(Bytes{1, 0, 0});
  EXPECT_EQ(r.status, morvane_macros_failed);
  EXPECT_FALSE(r.null);
  // `rfind` with position 0 can match at the start alone, which makes this a prefix test.
  EXPECT_EQ(r.bytes.rfind("malformed token buffer: ", 0), 0u) << r.bytes;

  // With nowhere to store a message, the status alone has to report the failure. Releasing null is
  // accepted as well.
  EXPECT_EQ(morvane_macros_bitfield(nullptr, 0, nullptr, nullptr), morvane_macros_failed);
  morvane_macros_free(nullptr, 0);
}

TEST(Boundary, DeepInputIsHandled) {
  // Nesting far deeper than any declaration; the engine answers (most
  // likely with a compile error) and nothing overflows the stack.
  Bytes input = host::encode(nested(100000), 6);
  CResult r = call(input);
  EXPECT_EQ(r.status, morvane_macros_ok) << r.bytes.substr(0, 200);
}

}  // namespace
