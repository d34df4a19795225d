// Helpers of the parse-buffer and element tests: parsing lexed text with one
// element parser, printing it back, and comparing spans as well as tokens.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/elements.hpp"
#include "syntax/parse.hpp"
#include "test_support.hpp"

namespace syntax_test {

using namespace syntax;

// The first token whose span (a group: its whole, opening and closing span)
// differs between two streams of the same shape, as "line:col != line:col";
// "" when every span is the same.
inline std::string span_difference(const SourceMap& map, const TokenStream& actual, const TokenStream& expected) {
  std::vector<std::pair<const TokenStream*, const TokenStream*>> work{{&actual, &expected}};
  while (!work.empty()) {
    auto [a, e] = work.back();
    work.pop_back();
    if (a->size() != e->size()) return "stream lengths differ";
    for (std::size_t i = 0; i < a->size(); ++i) {
      const TokenTree& x = (*a)[i];
      const TokenTree& y = (*e)[i];
      if (!(x.span == y.span) || !(x.open == y.open) || !(x.close == y.close))
        return where(map, x.span) + " != " + where(map, y.span) + " at `" + y.text + "`";
      if (x.is_group()) work.emplace_back(&x.stream, &y.stream);
    }
  }
  return "";
}

// What an element parser made of one text.
struct Parsed {
  bool ok = false;
  std::string message;   // the error's message
  std::string at;        // "line:col" of the error's start, or "call site"
  TokenStream printed;   // the element printed back
  TokenStream rest;      // the tokens left in the buffer
};

// Parses all of `text` as one buffer ending at the call site with `parse`
// (a function of Input& returning Result<T>) and prints the value with
// `to_tokens`.
template <class Parse>
Parsed parse_input(const Lexed& lexed, Input& input, Parse parse) {
  Parsed out;
  auto result = parse(input);
  if (!result) {
    out.message = result.error().message;
    out.at = where(lexed.map, result.error().start);
    return out;
  }
  out.ok = true;
  to_tokens(*result, out.printed);
  while (const TokenTree* tree = input.next_tree()) out.rest.push(*tree);
  return out;
}

template <class Parse>
Parsed parse_text(const Lexed& lexed, Parse parse) {
  Input input(lexed.tokens, call_site);
  return parse_input(lexed, input, parse);
}

// The same inside the contents of the one brace group that `text` must be,
// so that the end of the buffer is that group's closing brace.
template <class Parse>
Parsed parse_in_braces(const Lexed& lexed, Parse parse) {
  Parsed out;
  if (lexed.tokens.size() != 1 || !lexed.tokens[0].is_group(Delimiter::Brace)) {
    out.message = "test text is not one brace group";
    return out;
  }
  const TokenTree& group = lexed.tokens[0];
  Input input(group.stream, group.close);
  return parse_input(lexed, input, parse);
}

// Checks that `parse` reads all of `text` and prints it back token for
// token with the same spans.
template <class Parse>
void expect_round_trip(std::string_view text, Parse parse) {
  SCOPED_TRACE(std::string(text));
  Lexed lexed = lex_ok(text);
  Parsed parsed = parse_text(lexed, parse);
  ASSERT_TRUE(parsed.ok) << parsed.message << " at " << parsed.at;
  EXPECT_TRUE(parsed.rest.empty()) << "left unread: " << to_string(parsed.rest);
  EXPECT_EQ(difference(parsed.printed, lexed.tokens), "");
  if (first_difference(parsed.printed, lexed.tokens).empty()) {
    EXPECT_EQ(span_difference(lexed.map, parsed.printed, lexed.tokens), "");
  }
}

// A rejected text: its message and where the error starts.
struct Rejection {
  std::string text;
  std::string message;
  std::string at;
};

template <class Parse>
void expect_rejections(const std::vector<Rejection>& cases, Parse parse) {
  for (const Rejection& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    Lexed lexed = lex_ok(c.text);
    bool braced = lexed.tokens.size() == 1 && lexed.tokens[0].is_group(Delimiter::Brace);
    Parsed parsed = braced ? parse_in_braces(lexed, parse) : parse_text(lexed, parse);
    ASSERT_FALSE(parsed.ok) << "accepted; printed " << to_string(parsed.printed);
    EXPECT_EQ(parsed.message, c.message);
    EXPECT_EQ(parsed.at, c.at);
  }
}

// `piece` n times.
inline std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// A none-delimited group holding `contents`, as a declarative macro passes a fragment.
inline TokenTree invisible(TokenStream contents) {
  return TokenTree::group(Delimiter::None, std::move(contents), call_site);
}

}  // namespace syntax_test
