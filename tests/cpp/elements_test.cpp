// Element parsers and printers: attributes, visibilities, literals, generic
// parameter lists and where clauses, with what they accept, where they stop,
// their rejections and the printers' rules.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "syntax_support.hpp"

using namespace syntax_test;

namespace {

// These wrappers give each parser under test the same shape, one Input& in and one Result out, so
// its plain name can be handed to the shared helpers as the parse argument.
Result<std::vector<Attribute>> outer(Input& in) { return parse_outer_attributes(in); }
Result<std::vector<Attribute>> inner(Input& in) { return parse_inner_attributes(in); }
Result<Visibility> visibility(Input& in) { return parse_visibility(in); }
Result<Literal> literal(Input& in) { return parse_literal(in); }
Result<Generics> generics(Input& in) { return parse_generics(in); }
Result<WhereClause> where_clause(Input& in) { return parse_where_clause(in); }

// Parses the start of `text` and checks what it printed and what it left.
template <class Parse>
void expect_prefix(std::string_view text, Parse parse, std::string_view printed, std::string_view rest) {
  // Callers run this helper over tables and several times in a row, so the trace puts the source
  // text into each failure message.
  SCOPED_TRACE(std::string(text));
  Lexed lexed = lex_ok(text);
  Parsed parsed = parse_text(lexed, parse);
  // A failed ASSERT returns from this helper only. The caller's loop goes on with its next case,
  // while the comparisons below are skipped because nothing was parsed.
  ASSERT_TRUE(parsed.ok) << parsed.message << " at " << parsed.at;
  // The expected text is lexed and rendered by the same to_string as the result, so the way it is
  // laid out in the test does not matter.
  EXPECT_EQ(to_string(parsed.printed), to_string(tokens_of(printed)));
  EXPECT_EQ(difference(parsed.rest, tokens_of(rest)), "");
}

TEST(Attributes, OuterAndInnerPrintBackAsWritten) {
  // The last entry is empty text: no attributes at all is a success that prints nothing, not an
  // error.
  for (const char* text : {"#[inline]", "#[doc = \"text\"]", "/// a doc comment\n/** block */", "#[cfg(test)] #[a::b]",
                           "#[cfg_attr(feature = \"x\", derive(Debug, Clone))]", "#[::tool::attr{}]",
                           "#[rustfmt::skip]", "#[path = concat!(\"a\", \"b\")]", "#[unsafe(no_mangle)]", ""})
    expect_round_trip(text, outer);
  for (const char* text : {"#![allow(dead_code)]", "//! inner doc", "# ! [x] #![y = 1]", ""})
    expect_round_trip(text, inner);
  // Each parser stops without an error at the first token that cannot open one of its own
  // attributes. The outer one leaves `struct`; the inner one leaves `#[b]`, which has no `!` after
  // the `#`.
  expect_prefix("#[a] struct", outer, "#[a]", "struct");
  expect_prefix("#![a] #[b]", inner, "#![a]", "#[b]");
  // The inner parser does not search ahead: an outer attribute in front hides the `#![b]` behind
  // it, and the whole input is left over.
  expect_prefix("#[a] #![b]", inner, "", "#[a] #![b]");
}

// `#[$m]` and `#[doc = $e]`: fragments of a declarative macro inside an attribute.
TEST(Attributes, InvisibleGroupsInside) {
  // A bracket group is one token, so the indexes are 0 `#`, 1 `[x]`, 2 `doc`, 3 `=` and 4 the
  // string. The `[x]` only makes the text lex like an attribute and is replaced below.
  Lexed lexed = lex_ok("#[x] doc = \"text\"");
  const TokenTree& hash = lexed.tokens[0];
  TokenStream meta;
  for (std::size_t i = 2; i < lexed.tokens.size(); ++i) meta.push(lexed.tokens[i]);
  TokenStream value;
  value.push(lexed.tokens[4]);
  // The whole of `doc = "text"` sits in one invisible group, so the parser has to look through it
  // before it can find the path.
  TokenStream path_is_fragment;
  path_is_fragment.push(invisible(meta));
  // Here the path and `=` are plain tokens and just the value is wrapped.
  TokenStream value_is_fragment;
  value_is_fragment.push(lexed.tokens[2]);
  value_is_fragment.push(lexed.tokens[3]);
  value_is_fragment.push(invisible(value));
  for (const TokenStream& contents : {path_is_fragment, value_is_fragment}) {
    TokenStream stream;
    stream.push(hash);
    // Invisible groups have no written form, so the brackets are built by hand around the prepared
    // contents instead of being lexed.
    stream.push(TokenTree::group(Delimiter::Bracket, contents, call_site));
    Input input(stream, call_site);
    Result<std::vector<Attribute>> attrs = parse_outer_attributes(input);
    ASSERT_TRUE(attrs) << attrs.error().message;
    EXPECT_EQ(attrs->size(), 1u);
    // The group must be consumed together with its brackets; one attribute with tokens left behind
    // would still be a failure.
    EXPECT_TRUE(input.is_empty());
  }
}

TEST(Attributes, Rejections) {
  // A row holds the text, the message and the position as line:column. Input that ends at top
  // level has no token to point at and reports the call site, while input that ends inside braces
  // reports the closing brace: in `{ #[a] # }` that is 1:10.
  expect_rejections(
      {
          {"#![inner]", "expected square brackets", "1:2"},
          {"#[a] #! [b]", "expected square brackets", "1:7"},
          {"#(a)", "expected square brackets", "1:2"},
          {"# x", "expected square brackets", "1:3"},
          {"#", "unexpected end of input, expected square brackets", "call site"},
          {"{ #[a] # }", "unexpected end of input, expected square brackets", "1:10"},
          {"#[]", "unexpected end of input, expected identifier", "1:3"},
          {"#[5]", "expected identifier", "1:3"},
          {"#[a = ]", "unexpected end of input, expected an expression", "1:7"},
          {"#[a(b) c]", "unexpected token", "1:8"},
          {"#[a b]", "expected one of: `::`, `=`, parentheses, square brackets, curly braces", "1:5"},
          {"#[a::]", "unexpected end of input, expected identifier", "1:6"},
      },
      outer);
  // Once `#!` has been read the inner parser is committed, so missing brackets are an error here,
  // whereas a `#` without `!` is simply left unread.
  expect_rejections({{"#! x", "expected square brackets", "1:4"},
                     {"#!", "unexpected end of input, expected square brackets", "call site"}},
                    inner);
}

TEST(Visibilities, EveryFormAndWhatIsLeft) {
  for (const char* text : {"pub", "pub(crate)", "pub(self)", "pub(super)", "pub(in crate::a)", "pub(in super::super)",
                           "pub(in self)", "pub(in ::a::b)", "pub ( crate )", ""})
    expect_round_trip(text, visibility);
  struct Case {
    std::string_view text;
    std::string_view vis;
    std::string_view rest;
  };
  // The parentheses belong to the visibility only when they hold exactly `crate`, `self`, `super`,
  // or `in` with a complete path. Otherwise just `pub` is taken and the group stays for the
  // caller, because in a tuple struct `pub (u8, u16)` is a visibility followed by a type. A raw
  // `r#pub` is an ordinary identifier and gives an empty visibility.
  const Case cases[] = {
      {"pub (u8, u16)", "pub", "(u8, u16)"},
      {"pub (crate::Foo)", "pub", "(crate::Foo)"},
      {"pub(crate) u8", "pub(crate)", "u8"},
      {"pub(in) u8", "pub", "(in) u8"},
      {"pub(in a b)", "pub", "(in a b)"},
      {"pub(in a::)", "pub", "(in a::)"},
      {"pub(crate, u8)", "pub", "(crate, u8)"},
      {"pub [x]", "pub", "[x]"},
      {"crate struct", "", "crate struct"},
      {"r#pub x", "", "r#pub x"},
      {"(crate)", "", "(crate)"},
  };
  for (const Case& c : cases) expect_prefix(c.text, visibility, c.vis, c.rest);
}

// What `$v:vis` delivers: an invisible group holding a visibility or nothing.
TEST(Visibilities, InvisibleGroupOfAVisibility) {
  // Three tokens: `pub`, the group `(crate)` and `u8`. The first two form the fragment and the
  // third shows where parsing stopped.
  Lexed lexed = lex_ok("pub(crate) u8");
  TokenStream vis;
  vis.push(lexed.tokens[0]);
  vis.push(lexed.tokens[1]);
  for (const TokenStream& contents : {vis, TokenStream{}}) {
    TokenStream stream;
    stream.push(invisible(contents));
    stream.push(lexed.tokens[2]);
    Input input(stream, call_site);
    Result<Visibility> parsed = parse_visibility(input);
    ASSERT_TRUE(parsed);
    // The group is kept whole as the single token of the visibility, even when it is empty, so the
    // element still holds what the input held.
    ASSERT_EQ(parsed->tokens.size(), 1u);
    EXPECT_TRUE(parsed->tokens[0].is_group(Delimiter::None));
    EXPECT_TRUE(input.peek_ident());
  }
  // An invisible group holding a type is no visibility.
  TokenStream type;
  type.push(lexed.tokens[2]);
  TokenStream stream;
  stream.push(invisible(type));
  Input input(stream, call_site);
  Result<Visibility> parsed = parse_visibility(input);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->is_empty());
  // Looking into the group must not move the input. The cursor is back at 0, and the group can
  // still be read as the type it holds.
  EXPECT_EQ(input.mark(), 0u);
}

TEST(Literals, EveryKindAndNegativeNumbers) {
  // The minus sign is a token of its own, so a negative number is two tokens joined by the parser,
  // and `- 2i32` with a space is as good as `-1`.
  for (const char* text : {"5", "5u8", "0x1F", "1.5", "1e3f64", "'c'", "b'c'", "\"s\"", "r#\"raw\"#", "b\"bytes\"",
                           "c\"c\"", "true", "false", "-1", "-1.5", "- 2i32"})
    expect_round_trip(text, literal);
  Lexed lexed = lex_ok("  -1");
  Input input(lexed.tokens, call_site);
  Result<Literal> negative = parse_literal(input);
  ASSERT_TRUE(negative);
  // The two leading spaces put the `-` at column 3 and the digit at column 4, so 1:3 shows that
  // the span starts at the sign.
  EXPECT_EQ(where(lexed.map, negative->span), "1:3");
  // A minus is accepted before a number only. When something else follows, the error stands at the
  // minus, 1:1, and not at the token after it. `r#true` is a raw identifier rather than a boolean,
  // and written parentheses are not looked through as invisible groups are.
  expect_rejections(
      {
          {"-x", "expected literal", "1:1"},
          {"-\"s\"", "expected literal", "1:1"},
          {"- -1", "expected literal", "1:1"},
          {"r#true", "expected literal", "1:1"},
          {"x", "expected literal", "1:1"},
          {"(1)", "expected literal", "1:1"},
          {"", "unexpected end of input, expected literal", "call site"},
          {"{ }", "unexpected end of input, expected literal", "1:3"},
      },
      literal);
}

TEST(Literals, InvisibleGroupsOfALiteral) {
  // The tokens are `-`, `1` and `7`; the first two go into one group, so a literal of two tokens
  // is covered as well as one of a single token.
  Lexed lexed = lex_ok("-1 7");
  TokenStream negative;
  negative.push(lexed.tokens[0]);
  negative.push(lexed.tokens[1]);
  TokenStream seven;
  seven.push(lexed.tokens[2]);
  TokenStream stream;
  stream.push(invisible(negative));
  stream.push(invisible(seven));
  Input input(stream, call_site);
  for (std::string_view expected : {"-1", "7"}) {
    // The peek has to see through the group just as the parser does, and it must not consume
    // anything, since the parse on the next line reads the same group.
    ASSERT_TRUE(peek_literal(input));
    Result<Literal> parsed = parse_literal(input);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(difference(parsed->tokens, tokens_of(expected)), "");
  }
  EXPECT_TRUE(input.is_empty());
}

TEST(Generics, EveryFormPrintsBackAsWritten) {
  for (const char* text : {
           "<T>", "<'a>", "<T,>", "<'a, 'b: 'a, T: 'a + Copy, U = u8>", "<'a: 'b + 'c +>", "<T: ?Sized>",
           "<T: Iterator<Item = u8> + Clone, const N: usize>", "<const N: usize = 3>", "<const N: i32 = -3>",
           "<const N: usize = { 1 + 2 }>", "<const N: usize = M>", "<const B: bool = true>",
           "<const N: usize = a::M>", "<#[a] 'a, #[cfg(x)] T>", "<T: for<'a> Fn(&'a u8) -> u8>",
           "<F: FnOnce() -> R, R>", "<T:>", "<'a:>", "<T = Vec<u8>>", "<T: ~const Tr>",
           "<T: Tr<Assoc: Copy>>", "<T: (Tr) + 'static>",
       })
    expect_round_trip(text, generics);
  // Parsing ends right after the `>` that closes the list. In `<T: A>>` the second `>` is left
  // over, while in `<T: Into<u8>>` the first closes `Into` and the second closes the list, so a
  // `>>` must be taken one character at a time.
  expect_prefix("<T>(u32)", generics, "<T>", "(u32)");
  expect_prefix("<T: A>> x", generics, "<T: A>", "> x");
  expect_prefix("<T: Into<u8>>(T)", generics, "<T: Into<u8>>", "(T)");
  expect_prefix("(u32)", generics, "", "(u32)");
  // An empty list is consumed but prints as nothing. Its brackets are lost, so it cannot stand
  // among the round trips above.
  expect_prefix("<>", generics, "", "");
  expect_prefix("where T: Copy", generics, "", "where T: Copy");
}

TEST(Generics, Rejections) {
  // Bounds may be empty, as `<T:>` shows, so in `<T: 5>` the `5` is not reported as a bad bound:
  // the bound list ends there and the closing `>` is missed at 1:5. A comma has to follow a
  // parameter, which makes the second one in `<T,,>` an error at 1:4.
  expect_rejections(
      {
          {"<T", "expected `>`", "call site"},
          {"<T U>", "expected `>`", "1:4"},
          {"{ <T: Copy }", "expected `>`", "1:12"},
          {"<5>", "expected one of: lifetime, `const`, identifier", "1:2"},
          {"<type>", "expected one of: lifetime, `const`, identifier", "1:2"},
          {"<T,,>", "expected one of: lifetime, `const`, identifier", "1:4"},
          {"<const N>", "expected `:`", "1:9"},
          {"<const 5: u8>", "expected identifier", "1:8"},
          {"<const N: usize = (1)>", "expected one of: literal, curly braces, identifier", "1:19"},
          {"<T: 5>", "expected `>`", "1:5"},
          {"<T = >", "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, `<`, "
                     "square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime",
           "1:6"},
          {"<#![a] T>", "expected square brackets", "1:3"},
      },
      generics);
}

// Lifetimes first, then type and const parameters, each group in written
// order; the written `<`, `>` and commas keep their spans; a trailing comma
// when one was written.
TEST(Generics, PrinterPutsLifetimesFirstKeepingTheWrittenPunctuation) {
  struct Case {
    std::string_view text;
    std::string_view printed;
  };
  // Attributes move with their parameter: `#[y]` goes to the front together with `'a`. The second
  // case sorts five parameters into `'a, 'b` and then `T, N, U`, keeping the written order inside
  // each group and the bound of `'b`.
  const Case cases[] = {
      {"<T, 'a>", "<'a, T>"},
      {"<T, 'a, const N: usize, 'b: 'a, U,>", "<'a, 'b: 'a, T, const N: usize, U,>"},
      {"<#[x] T, #[y] 'a>", "<#[y] 'a, #[x] T>"},
      {"<'a, T>", "<'a, T>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    Lexed lexed = lex_ok(c.text);
    Parsed parsed = parse_text(lexed, generics);
    ASSERT_TRUE(parsed.ok) << parsed.message;
    EXPECT_EQ(difference(parsed.printed, tokens_of(c.printed)), "");
  }
  Lexed lexed = lex_ok("<T, 'a,>");
  Parsed parsed = parse_text(lexed, generics);
  ASSERT_TRUE(parsed.ok);
  // `<` 'a , T , `>`: the commas are the written ones, in written order.
  ASSERT_EQ(parsed.printed.size(), 7u);
  // A lifetime is two tokens, the quote and the name. The seven are therefore `<`, `'`, `a`, `,`,
  // `T`, `,`, `>`, which is why index 2 is skipped and the first comma is at index 3.
  EXPECT_EQ(where(lexed.map, parsed.printed[0].span), "1:1");
  EXPECT_EQ(where(lexed.map, parsed.printed[1].span), "1:5");
  // This comma was written after `T` and now follows `'a`. Commas are handed out by position in
  // the list and do not travel with a parameter.
  EXPECT_EQ(where(lexed.map, parsed.printed[3].span), "1:3");
  EXPECT_EQ(where(lexed.map, parsed.printed[4].span), "1:2");
  EXPECT_EQ(where(lexed.map, parsed.printed[5].span), "1:7");
  EXPECT_EQ(where(lexed.map, parsed.printed[6].span), "1:8");

  Input input(lex_ok("<T, 'a, const N: u8>").tokens, call_site);
  Result<Generics> kinds = parse_generics(input);
  ASSERT_TRUE(kinds);
  ASSERT_EQ(kinds->params.size(), 3u);
  // The parsed list stays in written order, with the type before the lifetime. Only printing
  // reorders, so code that walks `params` must not expect lifetimes first.
  EXPECT_EQ(kinds->params[0].kind, GenericParam::Kind::Type);
  EXPECT_EQ(kinds->params[1].kind, GenericParam::Kind::Lifetime);
  EXPECT_EQ(kinds->params[2].kind, GenericParam::Kind::Const);
}

TEST(WhereClauses, EveryFormPrintsBackAsWritten) {
  for (const char* text : {
           "where T: Copy", "where T: Copy,", "where T: Copy + 'static, U: Into<T>, 'a: 'b + 'c",
           "where for<'a> F: Fn(&'a u8) -> &'a u8", "where F: for<'a> Fn(&'a u8)", "where T:",
           "where Vec<T>: Debug", "where <T as Trait>::Assoc: Copy", "where [T; N]: Sized, (u8, T): Eq",
           "where &'a T: IntoIterator<Item = &'a u8>", "where T: ?Sized", "where Self: Sized",
           "where T: Iterator, T::Item: Copy", "where 'a:",
       })
    expect_round_trip(text, where_clause);
  struct Case {
    std::string_view text;
    std::string_view clause;
    std::string_view rest;
  };
  // The clause ends quietly at the first token that cannot continue it, and the caller decides
  // whether the rest is legal. One comma is taken after a predicate, so a second one is left over,
  // and a predicate without a comma before it is not read. A clause with no predicates prints
  // nothing, not even its keyword.
  const Case cases[] = {
      {"where T: Copy {}", "where T: Copy", "{}"},
      {"where T: Copy, {}", "where T: Copy,", "{}"},
      {"where {}", "", "{}"},
      {"where ;", "", ";"},
      {"where", "", ""},
      {"where T: Copy;", "where T: Copy", ";"},
      {"where T: Copy: Debug {}", "where T: Copy", ": Debug {}"},
      {"where T: 'static (u8);", "where T: 'static", "(u8);"},
      {"where T: Copy U: Copy", "where T: Copy", "U: Copy"},
      {"where T: Copy, , U: Copy", "where T: Copy,", ", U: Copy"},
      {"where T: Copy, 5", "where T: Copy,", "5"},
      {"where T: Copy = 5", "where T: Copy", "= 5"},
  };
  for (const Case& c : cases) expect_prefix(c.text, where_clause, c.clause, c.rest);

  Input input(lex_ok("where {}").tokens, call_site);
  Result<WhereClause> empty = parse_where_clause(input);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->predicates.empty());
  // The keyword is kept in the parsed clause although it is not printed, so a caller can still
  // tell `where {}` from no clause at all.
  EXPECT_FALSE(empty->where_token.empty());
}

TEST(WhereClauses, Rejections) {
  // Unlike the other element parsers here, this one needs its first token: without `where` it
  // fails, so code with an optional clause has to look for the keyword first. After a bounded type
  // or lifetime the `:` is required, even though the bounds behind it may be empty.
  expect_rejections(
      {
          {"T: Copy", "expected `where`", "1:1"},
          {"", "unexpected end of input, expected `where`", "call site"},
          {"where T Copy", "expected `:`", "1:9"},
          {"where T {}", "expected `:`", "1:9"},
          {"{ where T }", "expected `:`", "1:11"},
          {"where 'a 'b", "expected `:`", "1:10"},
          {"where T: Into<u8 {}", "expected `>`", "1:18"},
          {"where for<'a T: Copy", "expected `>`", "1:14"},
      },
      where_clause);
}

TEST(Printers, EmptyElementsPrintNothing) {
  // The four printers append to one stream, so the single emptiness check covers them together;
  // the identifier added at the end shows that the stream does take tokens.
  TokenStream out;
  to_tokens(Visibility{}, out);
  to_tokens(Generics{}, out);
  to_tokens(WhereClause{}, out);
  to_tokens(std::vector<Attribute>{}, out);
  EXPECT_TRUE(out.empty());
  to_tokens(TokenTree::ident("x", call_site), out);
  EXPECT_EQ(difference(out, tokens_of("x")), "");
}

// Deep generic parameter lists and where clauses fail at the limit like types.
TEST(Generics, DeepBoundsNeverExhaustTheStack) {
  // Each text nests one construct 100000 levels deep: generic arguments, parenthesised bounds or
  // brackets. A parser that recursed once per level without counting would overflow the stack, so
  // an ordinary error is expected instead.
  constexpr std::size_t deep = 100000;
  for (const std::string& text : {"<T: " + repeat("Tr<", deep) + "u8" + repeat(">", deep) + ">",
                                  "<T: " + repeat("(", deep) + "Tr" + repeat(")", deep) + ">",
                                  "<T = " + repeat("[", deep) + "u8" + repeat("]", deep) + ">"}) {
    Lexed lexed = lex_ok(text);
    Input input(lexed.tokens, call_site);
    Result<Generics> parsed = parse_generics(input);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, "type nested too deeply");
  }
  // These 100001 bounds are joined by `+` on one level. The limit concerns depth and not length,
  // so the long chain has to parse to its end.
  Lexed chain = lex_ok("where T: " + repeat("Tr + ", deep) + "Tr");
  Input input(chain.tokens, call_site);
  EXPECT_TRUE(parse_where_clause(input));
  EXPECT_TRUE(input.is_empty());
}

}  // namespace
