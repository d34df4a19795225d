// Parse buffers, one-token lookahead, custom keywords, comma-separated lists
// and the whole-input driver.
//
// Error placement, for every step below:
// - at the next token (a group: its opening delimiter);
// - at the end of a buffer: at the group's closing delimiter, or at the call
//   site for the whole input;
// - keywords, identifiers, literals, groups, custom keywords and lookahead
//   errors that meet the end of their buffer get the prefix
//   "unexpected end of input, "; punctuation never does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.hpp"
#include "tokens.hpp"

namespace syntax {

// True for the 48 words that cannot name a struct or a field.
bool is_reserved_word(std::string_view word);

// Shared by a buffer and the buffers of the groups entered from it: the
// first unread token of the earliest group that was finished with tokens
// left in it.
struct Unexpected {
  bool set = false;
  Span span;
};

// A cursor over one token stream (the whole input, or the contents of one
// group), ending at `end_span`. Element parsers consume exactly their tokens.
// Steps that "see through" invisible groups treat a none-delimited group
// holding exactly one token tree as that token tree (what a declarative
// macro's `$x:ident` or `$l:literal` delivers).
class Input {
 public:
  Input(const TokenStream& stream, Span end_span, Unexpected* unexpected = nullptr);
  Input(Input&& other) noexcept;
  Input& operator=(Input&&) = delete;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  // A group buffer that is finished (destroyed) with tokens left in it
  // records the first of them in its Unexpected, unless one is recorded already.
  ~Input();

  bool is_empty() const { return index_ >= stream_.size(); }
  // The n-th next token tree as it is (no look-through), or null.
  const TokenTree* peek_tree(std::size_t n = 0) const;
  // The next token tree, seen through a one-tree invisible group, or null.
  const TokenTree* peek_token() const;
  // The span of the next token (a group: its opening delimiter), or the end span.
  Span span() const;
  Span end_span() const { return end_span_; }

  // An error at the next token; at the end, at the end span with the prefix.
  Error error(std::string_view message) const;
  // The same placement, never with the prefix (punctuation, the parser's own messages).
  Error error_no_prefix(std::string_view message) const;

  // An independent cursor at the same position that records nothing when
  // finished; commit it with advance_to, or drop it to undo the trial. A
  // group entered through the fork and left with tokens in it counts only
  // once the fork is committed.
  Input fork() const;
  void advance_to(const Input& fork);

  // Position marks, and the token trees consumed since a mark (same buffer).
  std::size_t mark() const { return index_; }
  TokenStream tokens_since(std::size_t mark) const;

  // Consumes one token tree as it is; null at the end.
  const TokenTree* next_tree();

  // Punctuation of one to three characters (`:`, `::`, `..=`, `->`, ...):
  // matches when its characters follow as joint punctuation, and also the
  // first characters of a longer punctuation (`:` the first colon of `::`).
  // Sees through invisible groups. Fails with "expected `P`", never prefixed.
  bool peek_punct(std::string_view p) const;
  Result<Span> parse_punct(std::string_view p);  // the span of the first character

  // A keyword of the language (`struct`, `where`, `pub`, `try`, `unsafe`,
  // ...): a plain identifier with that text, never a raw one. Sees through
  // invisible groups. Fails with "expected `word`".
  bool peek_keyword(std::string_view word) const;
  Result<Span> parse_keyword(std::string_view word);

  // A name: an identifier that is not a reserved word (raw identifiers are
  // accepted). Sees through invisible groups. Fails with "expected identifier".
  bool peek_ident() const;
  Result<TokenTree> parse_ident();
  // Any identifier token, reserved words included (path segments, `self`, `Self`, ...).
  bool peek_any_ident() const;
  Result<TokenTree> parse_any_ident();

  // A lifetime: `'` joint with an identifier. Fails with "expected lifetime".
  bool peek_lifetime() const;
  Result<TokenStream> parse_lifetime();

  // A delimited group; parse_group consumes it and gives a buffer over its
  // contents that ends at its closing delimiter and reports leftovers into
  // this buffer's Unexpected. Fails with "expected parentheses",
  // "expected square brackets", "expected curly braces" or
  // "expected invisible group".
  bool peek_group(Delimiter d) const;
  Result<Input> parse_group(Delimiter d);
  // The group token tree itself (consumed).
  Result<TokenTree> parse_group_tree(Delimiter d);

  // Element parse by type: T::parse(Input&).
  template <class T>
  Result<T> parse() {
    return T::parse(*this);
  }

 private:
  Input(const TokenStream& stream, std::size_t index, Span end_span, Unexpected* unexpected, bool records);
  TokenStream stream_;
  std::size_t index_ = 0;
  Span end_span_;
  Unexpected* unexpected_ = nullptr;
  bool records_ = false;  // a group buffer of the real parse (not a fork, not moved from)
  // A fork's own record of the groups entered through it, shared with the
  // buffers of those groups (on the heap, so that it stays put when the fork
  // is moved); advance_to passes it on, so a trial that is dropped leaves no
  // record behind.
  struct Trial;
  Trial* trial_ = nullptr;
};

// The name of a delimiter in messages: "parentheses", "square brackets",
// "curly braces", "invisible group".
std::string_view delimiter_name(Delimiter d);

// One-token lookahead that records what it was asked for. Its error lists
// every entry in the order asked: "expected X", "expected X or Y", or
// "expected one of: X, Y, Z", with the end-of-input prefix at the end.
class Lookahead {
 public:
  explicit Lookahead(const Input& input) : input_(input) {}
  bool peek_punct(std::string_view p);      // listed as `P`
  bool peek_keyword(std::string_view word); // listed as `word`
  bool peek_ident();                        // listed as identifier
  bool peek_lifetime();                     // listed as lifetime
  bool peek_literal();                      // listed as literal
  bool peek_group(Delimiter d);             // listed as parentheses, square brackets, ...
  // Records an entry of the caller's own and returns `matched`.
  bool expect(std::string_view description, bool matched);
  Error error() const;

 private:
  const Input& input_;
  std::vector<std::string> expected_;
};

// A word of the grammar that the language does not reserve, as a type:
// kw::get is CustomKeyword<"get">. Parsing one consumes the identifier with
// that text (never a raw one; seen through invisible groups) and holds its
// span; otherwise it consumes nothing and fails with "expected `word`".
template <std::size_t N>
struct FixedString {
  char text[N];
  constexpr FixedString(const char (&s)[N]) {  // NOLINT(google-explicit-constructor)
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return std::string_view(text, N - 1); }
};

Result<Span> parse_custom_keyword(Input& input, std::string_view word);

template <FixedString Word>
struct CustomKeyword {
  Span span;
  static constexpr std::string_view word() { return Word.view(); }
  static Result<CustomKeyword> parse(Input& input) {
    Result<Span> span = parse_custom_keyword(input, Word.view());
    if (!span) return span.take_error();
    return CustomKeyword{*span};
  }
};

// A comma-separated list read to the end of the buffer: the list ends when
// the buffer is empty; after each element the next token must be `,`
// ("expected `,`") unless the buffer has ended. A trailing comma is accepted.
template <class T, class ParseOne>
Result<std::vector<T>> parse_terminated(Input& input, ParseOne parse_one) {
  std::vector<T> elements;
  while (!input.is_empty()) {
    Result<T> element = parse_one(input);
    if (!element) return element.take_error();
    elements.push_back(element.take());
    if (input.is_empty()) break;
    Result<Span> comma = input.parse_punct(",");
    if (!comma) return comma.take_error();
  }
  return elements;
}

// Runs `parse` over the whole input (its end at the call site). After a
// success: "unexpected token" at the first unread token of the earliest group
// finished with tokens left in it, otherwise at the first token left after
// the parse at the top level.
template <class ParseWhole>
auto parse_whole_input(const TokenStream& stream, ParseWhole parse) -> decltype(parse(std::declval<Input&>())) {
  Unexpected unexpected;
  Input input(stream, call_site, &unexpected);
  auto result = parse(input);
  if (!result) return result;
  if (unexpected.set) return Error::at(unexpected.span, "unexpected token");
  if (!input.is_empty()) return Error::at(input.span(), "unexpected token");
  return result;
}

}  // namespace syntax
