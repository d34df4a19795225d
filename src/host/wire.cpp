#include "host/wire.hpp"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "lib.hpp"

namespace host {

namespace {

using syntax::Delimiter;
using syntax::Span;
using syntax::Spacing;
using syntax::TokenKind;
using syntax::TokenStream;
using syntax::TokenTree;

enum WireKind : std::uint8_t { kIdent = 0, kPunct = 1, kLiteral = 2, kGroup = 3 };

constexpr std::string_view punctuation = "=<>!~+-*/%^&|@.,;:#$?'";

constexpr bool is_punctuation(unsigned char c) {
  for (char p : punctuation) {
    if (static_cast<unsigned char>(p) == c) return true;
  }
  return false;
}

struct PunctuationTable {
  bool is[256] = {};
  constexpr PunctuationTable() {
    for (unsigned c = 0; c < 256; ++c) is[c] = is_punctuation(static_cast<unsigned char>(c));
  }
};
constexpr PunctuationTable punctuation_table;

std::uint8_t wire_delimiter(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return 0;
    case Delimiter::Brace: return 1;
    case Delimiter::Bracket: return 2;
    case Delimiter::None: return 3;
  }
  throw std::logic_error("a group with an unknown delimiter");
}

// Writes into a buffer sized beforehand to the exact size of the encoding.
class Writer {
 public:
  Writer(std::uint32_t span_count, std::size_t size) : span_count_(span_count), out_(size), at_(out_.data()) {}

  void u8(std::uint8_t v) { *at_++ = v; }
  void u32(std::uint32_t v) {
    at_[0] = static_cast<std::uint8_t>(v);
    at_[1] = static_cast<std::uint8_t>(v >> 8);
    at_[2] = static_cast<std::uint8_t>(v >> 16);
    at_[3] = static_cast<std::uint8_t>(v >> 24);
    at_ += 4;
  }
  void count(std::size_t n) {
    if (n > UINT32_MAX) too_long();
    u32(static_cast<std::uint32_t>(n));
  }
  void span(Span s) {
    if (s.id >= span_count_) unknown_span();
    u32(s.id);
  }
  void text(const std::string& s) {
    count(s.size());
    if (!s.empty()) std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  std::vector<std::uint8_t> take() {
    if (at_ != out_.data() + out_.size()) throw std::logic_error("the boundary buffer was sized wrongly");
    return std::move(out_);
  }

 private:
  // Out of line, so that the writes stay small enough to inline.
  [[noreturn]] static void too_long() {
    throw std::length_error("a token stream too long for the boundary buffer");
  }
  [[noreturn]] static void unknown_span() {
    throw std::logic_error("a token carries a span that the input did not have");
  }
  std::uint32_t span_count_;
  std::vector<std::uint8_t> out_;
  std::uint8_t* at_;
};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool u8(std::uint8_t& v) {
    if (size_ - pos_ < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (size_ - pos_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool text(std::string& s) {
    std::uint32_t n = 0;
    if (!u32(n) || size_ - pos_ < n) return false;
    s.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
  }
  bool at_end() const { return pos_ == size_; }
  std::size_t offset() const { return pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

syntax::Error malformed(const Reader& in, const char* what) {
  return syntax::Error::at(syntax::call_site, std::string(what) + " at byte " + std::to_string(in.offset()));
}

// The size of the encoding of one record (without a group's contents).
std::size_t record_size(const TokenTree& tree) {
  switch (tree.kind) {
    case TokenKind::Ident:
    case TokenKind::Literal: return 1 + 4 + 4 + tree.text.size();
    case TokenKind::Punct: return 1 + 4 + 2;
    case TokenKind::Group: break;
  }
  return 1 + 3 * 4 + 1 + 4;
}

}  // namespace

std::vector<std::uint8_t> encode(const TokenStream& stream, std::uint32_t span_count) {
  std::size_t size = 8;
  syntax::for_each_tree(stream, [&](const TokenTree& tree) { size += record_size(tree); });
  Writer out(span_count, size);
  out.u32(span_count);
  out.count(stream.size());
  syntax::for_each_tree(stream, [&](const TokenTree& tree) {
    switch (tree.kind) {
      case TokenKind::Ident:
        out.u8(kIdent);
        out.span(tree.span);
        out.text(tree.text);
        break;
      case TokenKind::Punct:
        if (tree.text.size() != 1 || !punctuation_table.is[static_cast<unsigned char>(tree.text[0])]) {
          throw std::logic_error("a punctuation token that is not one punctuation character: '" + tree.text + "'");
        }
        out.u8(kPunct);
        out.span(tree.span);
        out.u8(static_cast<std::uint8_t>(tree.text[0]));
        out.u8(tree.spacing == Spacing::Joint ? 1 : 0);
        break;
      case TokenKind::Literal:
        out.u8(kLiteral);
        out.span(tree.span);
        out.text(tree.text);
        break;
      case TokenKind::Group:
        out.u8(kGroup);
        out.span(tree.span);
        out.span(tree.open);
        out.span(tree.close);
        out.u8(wire_delimiter(tree.delimiter));
        out.count(tree.stream.size());
        break;
    }
  });
  return out.take();
}

syntax::Result<Decoded> decode(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  Decoded decoded;
  std::uint32_t roots = 0;
  if (!in.u32(decoded.span_count) || !in.u32(roots)) return malformed(in, "truncated header");
  if (decoded.span_count == 0) return malformed(in, "empty span table");

  // The streams being filled, innermost last; every frame but the first
  // belongs to a group whose record has been read.
  struct Frame {
    TokenStream trees;
    std::uint32_t remaining = 0;
    Delimiter delimiter = Delimiter::None;
    Span span, open, close;
  };
  std::vector<Frame> stack(1);
  stack[0].remaining = roots;

  auto read_span = [&](Span& s) { return in.u32(s.id) && s.id < decoded.span_count; };

  while (true) {
    if (stack.back().remaining == 0) {
      if (stack.size() == 1) break;
      Frame done = std::move(stack.back());
      stack.pop_back();
      stack.back().trees.push(
          TokenTree::group(done.delimiter, std::move(done.trees), done.span, done.open, done.close));
      continue;
    }
    --stack.back().remaining;

    std::uint8_t kind = 0;
    Span span;
    if (!in.u8(kind)) return malformed(in, "truncated token");
    if (kind > kGroup) return malformed(in, "unknown token kind");
    if (!read_span(span)) return malformed(in, "missing or unknown span");
    switch (kind) {
      case kIdent:
      case kLiteral: {
        std::string text;
        if (!in.text(text)) return malformed(in, "truncated text");
        if (text.empty()) return malformed(in, "empty token text");
        stack.back().trees.push(kind == kIdent ? TokenTree::ident(std::move(text), span)
                                               : TokenTree::literal(std::move(text), span));
        break;
      }
      case kPunct: {
        std::uint8_t c = 0, spacing = 0;
        if (!in.u8(c) || !in.u8(spacing)) return malformed(in, "truncated punctuation");
        if (!punctuation_table.is[c]) {
          return malformed(in, "unknown punctuation character");
        }
        if (spacing > 1) return malformed(in, "unknown spacing");
        stack.back().trees.push(
            TokenTree::punct(static_cast<char>(c), spacing ? Spacing::Joint : Spacing::Alone, span));
        break;
      }
      default: {
        Frame group;
        group.span = span;
        std::uint8_t delimiter = 0;
        if (!read_span(group.open) || !read_span(group.close)) return malformed(in, "missing or unknown span");
        if (!in.u8(delimiter) || !in.u32(group.remaining)) return malformed(in, "truncated group");
        if (delimiter > 3) return malformed(in, "unknown delimiter");
        static constexpr Delimiter delimiters[] = {Delimiter::Parenthesis, Delimiter::Brace, Delimiter::Bracket,
                                                   Delimiter::None};
        group.delimiter = delimiters[delimiter];
        stack.push_back(std::move(group));
        break;
      }
    }
  }
  if (!in.at_end()) return malformed(in, "bytes after the token stream");
  decoded.stream = std::move(stack[0].trees);
  return decoded;
}

Expansion expand(const std::uint8_t* input, std::size_t size) {
  Expansion result;
  try {
    syntax::Result<Decoded> decoded = decode(input, size);
    if (!decoded) {
      result.failure = "malformed token buffer: " + decoded.error().message;
      return result;
    }
    TokenStream output = morvane::bitfield(decoded->stream);
    result.output = encode(output, decoded->span_count);
    result.ok = true;
  } catch (const std::exception& e) {
    result.output.clear();
    result.failure = std::string("internal error: ") + e.what();
  } catch (...) {
    result.output.clear();
    result.failure = "internal error: an exception of unknown type";
  }
  return result;
}

}  // namespace host

extern "C" std::uint32_t morvane_macros_bitfield(const std::uint8_t* input, std::size_t input_size,
                                                 std::uint8_t** output, std::size_t* output_size) noexcept {
  if (output == nullptr || output_size == nullptr) return morvane_macros_failed;
  *output = nullptr;
  *output_size = 0;
  try {
    host::Expansion expansion = host::expand(input, input_size);
    const void* bytes = expansion.ok ? static_cast<const void*>(expansion.output.data())
                                     : static_cast<const void*>(expansion.failure.data());
    std::size_t size = expansion.ok ? expansion.output.size() : expansion.failure.size();
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (buffer == nullptr) return morvane_macros_failed;
    if (size != 0) std::memcpy(buffer, bytes, size);
    *output = buffer;
    *output_size = size;
    return expansion.ok ? morvane_macros_ok : morvane_macros_failed;
  } catch (...) {
    // Only the failure's own allocation can get here; report it without a message.
    return morvane_macros_failed;
  }
}

extern "C" void morvane_macros_free(std::uint8_t* buffer, std::size_t) noexcept { std::free(buffer); }
