/*
 * Expands small quoting templates and compares the result with text lexed on its own. A test
 * builds a Template once, then calls it with a span and a list that ties placeholder names to
 * token streams. The list holds pointers, so the Lexed values behind it stay in local variables
 * until the call is over. Tokens are compared with difference(), which ignores spans; spans and
 * spacing therefore have their own helpers and checks.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "syntax/quote.hpp"
#include "test_support.hpp"

using namespace syntax;

namespace {

// Every span of a stream, groups' opening and closing spans included, in order.
std::vector<Span> spans_of(const TokenStream& stream) {
  // Walks with an explicit stack of (stream, next index) instead of recursion. A group adds its
  // whole, opening and closing span first and the spans of its contents after those, so `[x]`
  // gives whole, `[`, `]`, x.
  std::vector<Span> out;
  std::vector<std::pair<const TokenStream*, std::size_t>> stack{{&stream, 0}};
  while (!stack.empty()) {
    auto& [s, next] = stack.back();
    if (next == s->size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before a group is pushed, so the parent resumes behind the group. The
    // push may also reallocate the stack, after which `s` and `next` must not be used; `t` refers
    // to the token stream and stays valid.
    const TokenTree& t = (*s)[next++];
    out.push_back(t.span);
    if (t.is_group()) {
      out.push_back(t.open);
      out.push_back(t.close);
      stack.push_back({&t.stream, 0});
    }
  }
  return out;
}

// Lists the punctuation of the top level only, with `~` after a joint character: `a::b` gives ":~
// : ". Groups are skipped, not entered.
std::string spacing_of(const TokenStream& s) {
  std::string out;
  for (const TokenTree& t : s) {
    if (!t.is_punct()) continue;
    out += t.text;
    out += t.spacing == Spacing::Joint ? "~ " : " ";
  }
  return out;
}

}  // namespace

TEST(Template, PunctuationPairsComeOutJoined) {
  const struct {
    const char* text;
    const char* puncts;
  } cases[] = {
      {"a::b", ":~ : "},
      {"-> u8", "-~ > "},
      {"a >> b", ">~ > "},
      {"a << 3", "<~ < "},
      {"a <= b", "<~ = "},
      {"a && b", "&~ & "},
      // The second of a pair is joint when punctuation follows it directly.
      {"BitRange<T>>::f", "< >~ >~ :~ : "},
      {"::core", ":~ : "},
      {"a < b > c", "< > "},
      {"&self, f: &mut x;", "& , : & ; "},
  };
  for (const auto& c : cases) {
    Template t(c.text);
    EXPECT_EQ(spacing_of(t(call_site, {})), c.puncts) << c.text;
  }
}

TEST(Template, GivesEveryTokenItsSpanAndSplicesKeepTheirs) {
  Lexed field = lex_ok("u8 [x]");
  Lexed bits = lex_ok("4");
  Template t("<STORAGE as ::morvane::BitRange<FIELD_TY>>::bit_range::<START, { START + 3 }>(self.0)");
  Lexed storage = lex_ok("u32");
  TokenStream out = t(Span{99}, {{"STORAGE", &storage.tokens}, {"FIELD_TY", &field.tokens}, {"START", &bits.tokens}});

  EXPECT_EQ(difference(out, tokens_of("<u32 as ::morvane::BitRange<u8 [x]>>::bit_range::<4, { 4 + 3 }>(self.0)")), "");
  // Every span is the chosen one but those of the spliced tokens: u32, u8,
  // the group [x] (whole, open, close), x, and `4` twice.
  int spliced = 0;
  for (Span s : spans_of(out)) spliced += s == Span{99} ? 0 : 1;
  EXPECT_EQ(spliced, 8);
  // Each punctuation character is a token of its own, so `<` is 0, u32 is 1, the two `::` take 3,
  // 4 and 6, 7, and u8 lands at 10 with `[x]` at 11.
  EXPECT_EQ(out[1].span, storage.tokens[0].span);
  EXPECT_EQ(out[10].span, field.tokens[0].span);
  EXPECT_EQ(where(field.map, out[11].open), "1:4");
  EXPECT_EQ(where(field.map, out[11].close), "1:6");
  EXPECT_EQ(out[20].span, bits.tokens[0].span);
  EXPECT_EQ(out[22].stream[0].span, bits.tokens[0].span);
  // The braces and parentheses come from the template, so they carry the chosen span even where
  // their contents were spliced.
  EXPECT_EQ(out[22].open, Span{99});
  EXPECT_EQ(out[24].close, Span{99});
}

TEST(Template, IntegerLiteralsStayUnsuffixed) {
  Template t("self.0 << 3 == 1");
  TokenStream out = t(call_site, {});
  // `<<` and `==` count as two tokens each, which puts the literals at 2, 5 and 8.
  EXPECT_EQ(out[2].text, "0");
  EXPECT_EQ(out[5].text, "3");
  EXPECT_EQ(out[8].text, "1");
  EXPECT_TRUE(out[2].is_literal());
}

TEST(Template, PlaceholdersAreUpperCaseWordsOfTwoOrMoreCharacters) {
  Lexed x = lex_ok("x");
  Template t("A AB A1 A_B Self BitRange T _AB aB ( [AB] )");
  TokenStream out = t(call_site, {{"AB", &x.tokens}, {"A1", &x.tokens}, {"A_B", &x.tokens}});
  // The words left as they are have no binding. Were one of them taken for a placeholder, the call
  // would throw, as BrokenInvariantsThrow shows.
  EXPECT_EQ(difference(out, tokens_of("A x x x Self BitRange T _AB aB ( [x] )")), "");
}

TEST(Template, EmptyAndRepeatedPlaceholders) {
  TokenStream empty;
  Lexed name = lex_ok("level");
  Template t("#[inline] VIS fn NAME(&self) { NAME }");
  // An empty stream makes its placeholder vanish, and a binding that the template does not use is
  // accepted.
  TokenStream out = t(call_site, {{"VIS", &empty}, {"NAME", &name.tokens}, {"UNUSED", &empty}});
  EXPECT_EQ(difference(out, tokens_of("#[inline] fn level(&self) { level }")), "");
}

TEST(Template, ExpandIntoAppends) {
  Template t("fn NAME() {}");
  Lexed a = lex_ok("a");
  Lexed b = lex_ok("b");
  TokenStream out = tokens_of("impl X");
  t.expand_into(out, call_site, {{"NAME", &a.tokens}});
  t.expand_into(out, call_site, {{"NAME", &b.tokens}});
  EXPECT_EQ(difference(out, tokens_of("impl X fn a() {} fn b() {}")), "");
}

TEST(Template, InstancesAreIndependent) {
  Template t("(NAME)");
  Lexed a = lex_ok("a");
  TokenStream first = t(call_site, {{"NAME", &a.tokens}});
  TokenStream second = first;
  second.push(TokenTree::ident("more", call_site));
  EXPECT_EQ(first.size(), 1u);
  EXPECT_EQ(difference(t(call_site, {{"NAME", &a.tokens}}), tokens_of("(a)")), "");
}

TEST(Template, BrokenInvariantsThrow) {
  Template t("fn NAME(VALUE)");
  Lexed a = lex_ok("a");
  // VALUE has no binding and sits inside the parentheses, so the check must reach into groups.
  EXPECT_THROW((void)t(call_site, {{"NAME", &a.tokens}}), std::logic_error);
  // Text that does not lex is refused by the constructor, before any expansion.
  EXPECT_THROW(Template("fn f("), std::logic_error);
}

// `r#` is dropped from the name before joining, so `with_` and `r#type` give `with_type`; a bare
// `r#` leaves just the prefix.
TEST(FormatIdent, JoinsPrefixAndNameWithoutRawMarker) {
  const struct {
    const char* prefix;
    const char* name;
    const char* text;
  } cases[] = {
      {"set_", "level", "set_level"},
      {"with_", "r#type", "with_type"},
      {"set_", "r#", "set_"},
      {"", "x", "x"},
  };
  for (const auto& c : cases) {
    TokenTree t = format_ident(c.prefix, c.name, Span{5});
    EXPECT_TRUE(t.is_ident());
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.span, Span{5});
  }
}
