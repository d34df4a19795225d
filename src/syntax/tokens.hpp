// The token model: spans as handles, token trees and cheap-to-copy streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace syntax {

// A span is a handle. 0 is the invocation's call site; other values index a
// table kept by whoever made the tokens (the compiler adapter, or a SourceMap
// for text lexed here).
struct Span {
  std::uint32_t id = 0;
  friend bool operator==(Span, Span) = default;
};
inline constexpr Span call_site{};

enum class TokenKind : std::uint8_t { Ident, Punct, Literal, Group };
enum class Spacing : std::uint8_t { Alone, Joint };
enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };

struct TokenTree;

// A sequence of token trees. Copies share their storage; a stream is copied
// on write, so a copy is cheap and behaves like an independent value.
// Destruction is iterative, so arbitrarily deep nesting is safe. The count of
// sharers is not atomic: a stream and its copies belong to one thread (each
// invocation makes its own).
class TokenStream {
 public:
  TokenStream() = default;
  TokenStream(const TokenStream& other) noexcept;
  TokenStream(TokenStream&& other) noexcept : trees_(other.trees_) { other.trees_ = nullptr; }
  TokenStream& operator=(const TokenStream& other) noexcept {
    TokenStream copy(other);
    swap(copy);
    return *this;
  }
  TokenStream& operator=(TokenStream&& other) noexcept {
    TokenStream taken(static_cast<TokenStream&&>(other));
    swap(taken);
    return *this;
  }
  ~TokenStream() {
    if (trees_) release();
  }

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  const TokenTree& operator[](std::size_t i) const;
  const TokenTree* begin() const;
  const TokenTree* end() const;

  void push(TokenTree&& tree);
  void push(const TokenTree& tree);
  // A copy of `tree` (a token, not a group) carrying `span`.
  void push(const TokenTree& tree, Span span);
  void append(const TokenStream& other);
  // Room for `n` trees in all (a hint; capacity grows geometrically).
  void reserve(std::size_t n);

 private:
  struct Storage;
  void swap(TokenStream& other) noexcept {
    Storage* mine = trees_;
    trees_ = other.trees_;
    other.trees_ = mine;
  }
  void release() noexcept;
  void make_unique();
  bool is_unique() const;
  Storage* trees_ = nullptr;
};

struct TokenTree {
  TokenKind kind = TokenKind::Punct;
  Spacing spacing = Spacing::Alone;            // punctuation only
  Delimiter delimiter = Delimiter::None;       // groups only
  Span span;                                   // a group's whole span
  Span open;                                   // groups only
  Span close;                                  // groups only
  std::string text;                            // identifier (with `r#`), punctuation character, literal as written
  TokenStream stream;                          // a group's contents

  static TokenTree ident(std::string text, Span span);
  static TokenTree punct(char c, Spacing spacing, Span span);
  static TokenTree literal(std::string text, Span span);
  static TokenTree group(Delimiter d, TokenStream contents, Span span, Span open, Span close);
  static TokenTree group(Delimiter d, TokenStream contents, Span span) {
    return group(d, std::move(contents), span, span, span);
  }

  bool is_ident() const { return kind == TokenKind::Ident; }
  bool is_ident(std::string_view word) const { return kind == TokenKind::Ident && text == word; }
  bool is_punct() const { return kind == TokenKind::Punct; }
  bool is_punct(char c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
  bool is_literal() const { return kind == TokenKind::Literal; }
  bool is_group() const { return kind == TokenKind::Group; }
  bool is_group(Delimiter d) const { return kind == TokenKind::Group && delimiter == d; }
  char punct_char() const { return text.empty() ? '\0' : text[0]; }
  // The span at which an error on this token is placed: a group's opening delimiter.
  Span error_span() const { return kind == TokenKind::Group ? open : span; }
};

struct TokenStream::Storage {
  std::size_t sharers = 1;
  Storage* next = nullptr;  // the work list of release()
  std::vector<TokenTree> trees;
};

inline TokenStream::TokenStream(const TokenStream& other) noexcept : trees_(other.trees_) {
  if (trees_) ++trees_->sharers;
}
inline bool TokenStream::is_unique() const { return trees_ != nullptr && trees_->sharers == 1; }
inline void TokenStream::push(TokenTree&& tree) {
  if (!is_unique()) make_unique();
  trees_->trees.push_back(static_cast<TokenTree&&>(tree));
}
inline void TokenStream::push(const TokenTree& tree) {
  if (!is_unique()) make_unique();
  trees_->trees.push_back(tree);
}
inline void TokenStream::push(const TokenTree& tree, Span span) {
  push(tree);
  trees_->trees.back().span = span;
}
inline std::size_t TokenStream::size() const { return trees_ ? trees_->trees.size() : 0; }
inline const TokenTree& TokenStream::operator[](std::size_t i) const { return trees_->trees[i]; }
inline const TokenTree* TokenStream::begin() const { return trees_ ? trees_->trees.data() : nullptr; }
inline const TokenTree* TokenStream::end() const { return trees_ ? trees_->trees.data() + trees_->trees.size() : nullptr; }

// A none-delimited group holding exactly one token tree stands for that tree
// (nested ones included): what a declarative macro's `$x:ident` delivers.
inline const TokenTree* see_through(const TokenTree* tree) {
  while (tree && tree->is_group(Delimiter::None) && tree->stream.size() == 1) tree = &tree->stream[0];
  return tree;
}

// Calls `visit(tree)` on every token tree of `stream` and of its groups, in
// order (a group before its contents), without recursion.
template <class Visit>
void for_each_tree(const TokenStream& stream, Visit&& visit) {
  struct Cursor {
    const TokenTree* next;
    const TokenTree* end;
  };
  std::vector<Cursor> stack{{stream.begin(), stream.end()}};
  while (!stack.empty()) {
    if (stack.back().next == stack.back().end) {
      stack.pop_back();
      continue;
    }
    const TokenTree& tree = *stack.back().next++;
    visit(tree);
    if (tree.is_group()) stack.push_back({tree.stream.begin(), tree.stream.end()});
  }
}

// Line and column (both 1-based) of spans made for lexed text.
struct SourceLocation {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

// The span table of text lexed outside the compiler. Handle 0 stays the call
// site; every other handle records where its token starts.
class SourceMap {
 public:
  SourceMap();
  Span add(SourceLocation where);
  SourceLocation location(Span span) const;  // {0, 0} for the call site or an unknown handle
 private:
  std::vector<SourceLocation> locations_;
};

}  // namespace syntax
