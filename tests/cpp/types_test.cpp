// The type parser: every form of the type grammar printed back as written,
// where a type ends in the macro's grammar, its rejections and their
// placement, and inputs nested or chained far past the nesting limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syntax_support.hpp"

using namespace syntax_test;

namespace {

// Gives the type parser a plain one-argument function that the templated helpers can take by name.
Result<Type> type_of(Input& input) { return parse_type(input); }

// Compared word for word, so the order of the alternatives matters too. At the end of a buffer the
// same list follows "unexpected end of input, ".
const std::string no_type =
    "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, `<`, square brackets, `*`, "
    "`&`, `!`, `impl`, `_`, lifetime";

TEST(Types, EveryFormPrintsBackAsWritten) {
  const char* const forms[] = {
      // paths
      "u8", "r#type", "::std::vec::Vec<u8>", "Vec::<u8>", "std::collections::HashMap<K, V, S>", "Self",
      "Self::Item", "self::a::B", "super::super::C", "crate::m::D", "Option<Box<dyn Fn(u8) -> u8 + Send>>",
      "a::b<'a, T>::c<U>", "Vec<Vec<Vec<u8>>>", "Foo<'static, '_>",
      // generic arguments
      "Array<u8, 3>", "Array<u8, -3>", "Array<u8, { N + 1 }>", "Array<u8, N>", "A<true, 'c', \"s\", 1.5e3>",
      "Iterator<Item = u8>", "Iterator<Item = Vec<u8>,>", "LendingIterator<Item<'a> = &'a u8>",
      "Foo<Item: Copy + 'static>", "Foo<Item: ?Sized>", "Foo<Assoc<u8>: Copy>", "Foo<>", "Foo<T,>",
      "Box<Trait + Send>", "Foo<<T as Tr>::X>", "Foo<impl Copy>", "Foo<[u8; 4]>",
      "Fn(u8, u16) -> u8", "FnMut()", "FnOnce(&str,) -> Result<(), E>", "Fn() -> Fn() -> u8",
      // qualified paths
      "<T as Trait>::Assoc", "<T>::Assoc", "<T as a::Trait<u8>>::Assoc<u16>::More", "<Vec<T> as IntoIterator>::Item",
      "<<T as A>::B as C>::D",
      // references and pointers
      "&u8", "&mut u8", "&'a u8", "&'a mut [u8]", "&&u8", "&&&mut &'b u8", "*const u8", "*mut *const u8",
      "&dyn Fn()", "&'a (dyn Trait + Send)", "&impl Copy",
      // slices, arrays, tuples, parentheses
      "[u8]", "[u8; 4]", "[u8; N * 2 + size_of::<T>()]", "[[u8; 2]; { 3 }]", "()", "(u8,)", "(u8, u16)",
      "(u8, u16,)", "(u8)", "((u8))", "(dyn Trait + 'static)",
      // function pointers
      "fn()", "fn(u8) -> u8", "unsafe fn()", "extern \"C\" fn(u8)", "unsafe extern \"C\" fn(*const u8, ...)",
      "extern fn()", "for<'a> fn(&'a u8) -> &'a u8", "fn(x: u8, _: u16)", "fn(#[attr] x: u8)",
      "fn(r#type: u8)", "unsafe extern \"C\" fn(x: u8, args: ...)", "fn() -> !", "fn() -> fn() -> u8",
      "fn(u8::X)", "fn(a::b::C)",
      // bounds
      "impl Trait", "impl Trait + Send + 'a", "impl Fn(u8) -> u8 + Clone", "impl ?Sized + Copy", "impl Copy +",
      "dyn Trait", "dyn Trait + Send", "dyn 'a + Trait", "dyn for<'a> Fn(&'a u8)", "dyn (Trait) + Send",
      "dyn ::std::any::Any", "impl Iterator<Item = u8> + use<'a, T>", "for<'a> Fn(&'a u8)", "'a + Trait",
      "Trait + Send", "impl ~const Trait",
      // the rest
      "!", "_", "m!()", "m![u8]", "m! {}", "a::m!(x y z)",
  };
  // The helper demands that the whole text is read and that tokens and spans come back unchanged,
  // so trailing commas and the empty `<>` must survive. Its ASSERT leaves only the helper, so one
  // failing form does not stop the others.
  for (const char* form : forms) expect_round_trip(form, type_of);
}

TEST(Types, InvisibleGroupIsOneWholeType) {
  Lexed inner = lex_ok("Vec<u8>");
  TokenStream stream;
  stream.push(invisible(inner.tokens));
  stream.push(TokenTree::punct('@', Spacing::Alone, call_site));
  Input input(stream, call_site);
  Result<Type> type = parse_type(input);
  ASSERT_TRUE(type) << type.error().message;
  // `Vec<u8>` is four tokens, yet the type holds one: the group is kept whole and not unwrapped.
  ASSERT_EQ(type->tokens.size(), 1u);
  EXPECT_TRUE(type->tokens[0].is_group(Delimiter::None));
  // The `@` must still be unread, which shows that the parser stopped right behind the group.
  EXPECT_TRUE(input.peek_punct("@"));

  // `$crate` as the compiler delivers it: one identifier.
  TokenStream crate_path;
  crate_path.push(TokenTree::ident("$crate", call_site));
  // Joint spacing ties the first colon to the second, as the lexer does for `::`.
  crate_path.push(TokenTree::punct(':', Spacing::Joint, call_site));
  crate_path.push(TokenTree::punct(':', Spacing::Alone, call_site));
  crate_path.push(TokenTree::ident("Foo", call_site));
  Input crate_input(crate_path, call_site);
  ASSERT_TRUE(parse_type(crate_input));
  EXPECT_TRUE(crate_input.is_empty());

  // `&$t`: an invisible group inside a type.
  TokenStream reference;
  reference.push(TokenTree::punct('&', Spacing::Alone, call_site));
  reference.push(invisible(inner.tokens));
  Input by_reference(reference, call_site);
  ASSERT_TRUE(parse_type(by_reference));
  EXPECT_TRUE(by_reference.is_empty());
}

// Where a type ends in the places the macro reads one: before field options,
// the `@` of a bit span, a `,`, `]` or `)` and the tokens after a where
// clause's bounds.
TEST(Types, StopsWhereTheTypeEnds) {
  // `text` is parsed from its start; `type` is what must be consumed and `rest` what must be left
  // in the buffer. The pairs mark close calls: `m!` without a group is the path `m` followed by
  // `!`, and `&u8 + Send` ends before the `+` although a bare `Trait + Send` is one type.
  struct Case {
    std::string_view text;
    std::string_view type;
    std::string_view rest;
  };
  const Case cases[] = {
      {"u8 [read_only] @ 0", "u8", "[read_only] @ 0"},
      {"Vec<u8> @ 0..4", "Vec<u8>", "@ 0..4"},
      {"[u8; 4] [get u32]", "[u8; 4]", "[get u32]"},
      {"u16, set u8", "u16", ", set u8"},
      {"&u8 + Send", "&u8", "+ Send"},
      {"&dyn A + B", "&dyn A", "+ B"},
      {"fn() -> u8 + Send", "fn() -> u8", "+ Send"},
      {"Vec<u8>>= 1", "Vec<u8>", ">= 1"},
      {"T: Copy", "T", ": Copy"},
      {"u8 = 5", "u8", "= 5"},
      {"u8 {}", "u8", "{}"},
      {"u8 as u16", "u8", "as u16"},
      {"m!", "m", "!"},
      {"m! x", "m", "! x"},
      {"u32 <= 5", "u32", "<= 5"},
      {"u32 <<= 5", "u32", "<<= 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    Lexed lexed = lex_ok(c.text);
    Parsed parsed = parse_text(lexed, type_of);
    ASSERT_TRUE(parsed.ok) << parsed.message;
    // Compared as text, because difference() also looks at spacing. In `Vec<u8>>= 1` the closing
    // `>` stands directly before another `>`, while in the expected `Vec<u8>` it comes last.
    EXPECT_EQ(to_string(parsed.printed), to_string(tokens_of(c.type)));
    // The rest is compared with its spacing, so `>= 1` must still begin with a joined pair after
    // the first `>` was taken.
    EXPECT_EQ(difference(parsed.rest, tokens_of(c.rest)), "");
  }
}

TEST(Types, SpanIsTheFirstTokens) {
  Lexed lexed = lex_ok("  (u8, u16)");
  Input input(lexed.tokens, call_site);
  Result<Type> type = parse_type(input);
  ASSERT_TRUE(type);
  // Columns count from 1, so the two leading spaces put the parenthesis at column 3.
  EXPECT_EQ(where(lexed.map, type->span()), "1:3");
  // A type without tokens has no first span and falls back to the call site.
  EXPECT_EQ(Type{}.span(), call_site);
}

TEST(Types, RejectionsNameWhatWasExpectedAtTheOffendingToken) {
  // The position of an end-of-input error depends on the buffer. A text that is one brace group is
  // parsed from the inside and ends at its closing brace, so `{ }` reports 1:3; other texts end at
  // the call site. Inside a nested group the end is that group's closing delimiter, so `[]`
  // reports 1:2.
  std::string at_end = "unexpected end of input, " + no_type;
  std::vector<Rejection> cases = {
      {"", at_end, "call site"},
      {"{ }", at_end, "1:3"},
      {", u8", no_type, "1:1"},
      {"5", no_type, "1:1"},
      {"{ {} }", no_type, "1:3"},
      {"type", no_type, "1:1"},
      {"struct", no_type, "1:1"},
      {"@ 0", no_type, "1:1"},
      {"{ Vec<u8 }", "expected `>`", "1:10"},
      {"Vec<u8 u16>", "expected `>`", "1:8"},
      {"Vec<,>", no_type, "1:5"},
      {"(u8 u16)", "expected `,`", "1:5"},
      {"(u8, ,)", no_type, "1:6"},
      {"[u8 4]", "expected `;`", "1:5"},
      {"[u8;]", "unexpected end of input, expected an expression", "1:5"},
      {"[]", at_end, "1:2"},
      {"*u8", "expected `const` or `mut`", "1:2"},
      {"&'a", at_end, "call site"},
      {"<T as Trait>", "expected `::`", "call site"},
      {"<T as Trait>::", "unexpected end of input, expected identifier", "call site"},
      {"<T Trait>::X", "expected `>`", "1:4"},
      {"a::", "unexpected end of input, expected identifier", "call site"},
      {"a::5", "expected identifier", "1:4"},
      {"fn", "unexpected end of input, expected parentheses", "call site"},
      {"unsafe u8", "expected `fn`", "1:8"},
      {"extern \"C\" u8", "expected `fn`", "1:12"},
      {"fn(u8 u16)", "expected `,`", "1:7"},
      {"fn() ->", at_end, "call site"},
      {"impl", "unexpected end of input, expected one of: lifetime, parentheses, `?`, `for`, `::`, identifier",
       "call site"},
      {"dyn 5", "expected one of: lifetime, parentheses, `?`, `for`, `::`, identifier", "1:5"},
      {"impl (A B)", "expected `)`", "1:9"},
      {"for<'a>", "unexpected end of input, expected identifier", "call site"},
      {"for<'a fn()", "expected `>`", "1:8"},
      {"Fn(u8) ->", at_end, "call site"},
      {"Iterator<Item = >", no_type, "1:17"},
      {"Foo<#[x] u8>", no_type, "1:5"},
  };
  // A wrong message or position lets the loop go on, but a text that is accepted ends the helper,
  // and the cases after it are not tried.
  expect_rejections(cases, type_of);
}

// A failed type, generic parameter list or where clause consumes nothing
// and records no group that it left unfinished.
TEST(Types, FailedParseConsumesNothing) {
  // Runs one parser on a text it must reject. The parser is a parameter so that types, generics
  // and where clauses share the same checks.
  auto run = [](std::string_view text, auto parse) {
    SCOPED_TRACE(std::string(text));
    Lexed lexed = lex_ok(text);
    Unexpected unexpected;
    {
      // The inner block ends the life of the Input before `unexpected` is read, so anything noted
      // while the Input is destroyed would be caught as well.
      Input input(lexed.tokens, call_site, &unexpected);
      ASSERT_FALSE(parse(input));
      // Mark 0 is the start of the buffer: tokens read before the error must have been given back.
      EXPECT_EQ(input.mark(), 0u);
    }
    EXPECT_FALSE(unexpected.set);
  };
  // This text fails after several tokens at the top level; the next three fail inside a
  // parenthesis group, where a leftover token could be recorded as unexpected.
  run("Vec<u8 x", [](Input& in) { return parse_type(in); });
  run("(u8 x)", [](Input& in) { return parse_type(in); });
  run("<T: Fn(u8 u16)>", [](Input& in) { return parse_generics(in); });
  run("where T: Fn(u8 u16)", [](Input& in) { return parse_where_clause(in); });
}

// Nested or chained 100 000 deep: the forms that need no recursion parse,
// the others fail at the token where the nesting goes too deep; neither
// exhausts the stack or takes long.
TEST(Types, DeepInputsNeverExhaustTheStack) {
  constexpr std::size_t deep = 100000;
  struct Case {
    std::string text;
    bool parses;
  };
  // Prefix chains, paths and flat lists must parse at any length. Forms that hold a type inside a
  // type must hit the limit. The last case parses although it is just as deep, because the
  // brackets belong to the array length and not to a nested type. `Foo<Item: Tr<` opens two levels
  // per piece and so needs twice as many `>`.
  const Case cases[] = {
      {repeat("&", deep) + "u8", true},
      {repeat("&'a mut ", deep) + "u8", true},
      {repeat("*const ", deep) + "u8", true},
      {repeat("fn() -> ", deep) + "u8", true},
      {"u8" + repeat(" + Send", deep), true},
      {repeat("a::", deep) + "b", true},
      {"Foo<" + repeat("u8, ", deep) + ">", true},
      {"(" + repeat("u8, ", deep) + ")", true},
      {repeat("[", deep) + "u8" + repeat("]", deep), false},
      {repeat("Vec<", deep) + "u8" + repeat(">", deep), false},
      {repeat("(", deep) + "u8" + repeat(")", deep), false},
      {repeat("fn(", deep) + repeat(")", deep), false},
      {repeat("Fn(", deep) + repeat(")", deep), false},
      {repeat("impl Fn() -> ", deep) + "u8", false},
      {repeat("dyn Tr<", deep) + "u8" + repeat(">", deep), false},
      {repeat("<", deep) + "u8" + repeat(">::X", deep), false},
      {repeat("Foo<Item = ", deep) + "u8" + repeat(">", deep), false},
      {repeat("Foo<Item: Tr<", deep) + "u8" + repeat(">", deep * 2), false},
      {"dyn " + repeat("(", deep) + "Tr" + repeat(")", deep), false},
      {repeat("&[", deep) + "u8" + repeat("]", deep), false},
      {"[u8; " + repeat("[", deep) + repeat("]", deep) + "]", true},
  };
  for (const Case& c : cases) {
    // The texts run to hundreds of thousands of characters, so the trace shows only the first 24.
    SCOPED_TRACE(c.text.substr(0, 24));
    Lexed lexed = lex_ok(c.text);
    Input input(lexed.tokens, call_site);
    // The clock starts after lexing, so the two seconds cover the type parser alone. The bound is
    // there to catch time that grows much faster than the input.
    auto started = std::chrono::steady_clock::now();
    Result<Type> type = parse_type(input);
    auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_LT(elapsed, std::chrono::seconds(2));
    if (c.parses) {
      EXPECT_TRUE(type) << type.error().message;
      // Without this check, a parser that stopped early in a long chain would pass.
      EXPECT_TRUE(input.is_empty());
    } else {
      ASSERT_FALSE(type);
      EXPECT_EQ(type.error().message, "type nested too deeply");
      // The error must point at a real token of the text, not at the end of the buffer.
      EXPECT_NE(where(lexed.map, type.error().start), "call site");
    }
  }
}

TEST(Types, NestingJustInsideTheLimitParses) {
  // The counterpart of the deep cases: 200 levels of parentheses must still parse and print back,
  // so lowering the limit beneath that fails here.
  std::string text = repeat("(", 200) + "u8" + repeat(")", 200);
  expect_round_trip(text, type_of);
}

}  // namespace

namespace {

// Random token sequences of type-like words, with balanced groups: every
// element parser either fails or consumes exactly the tokens it prints back,
// and a failed type consumes nothing.
class Words {
 public:
  // The seed must not be zero: shifting and xoring zero gives zero again, and every text would be
  // empty.
  explicit Words(std::uint32_t seed) : state_(seed) {}
  // Joins up to eight items, each a word or a bracketed group filled by a recursive call.
  // Delimiters are written only in matching pairs, so a text is never refused for an unbalanced
  // one.
  std::string text(int depth = 0) {
    static const char* const words[] = {
        "u8",  "Vec", "<",  ">",   ",",    ";",      ":",    "::", "'a", "&",     "*",      "mut",  "const",
        "dyn", "impl", "fn", "for", "where", "+",    "=",    "->", "!",  "_",     "?",      "#",    "pub",
        "crate", "in", "1", "-",   "extern", "\"C\"", "unsafe", "as", "...", "Self", "..", "'static", "T",
        "Item", "self", "super", ">>", "<=", "~", "true", "use", "#!",
    };
    std::string out;
    int n = static_cast<int>(next() % 9);
    for (int i = 0; i < n; ++i) {
      std::uint32_t pick = next() % 64;
      // Six picks in 64 open a group, two for each kind of bracket; pick 4, for example, gives 4 %
      // 3 = 1, a square one. From depth 4 on such a pick yields a word instead, which bounds the
      // recursion.
      if (pick < 6 && depth < 4) {
        const char* open[] = {"(", "[", "{"};
        const char* close[] = {")", "]", "}"};
        std::uint32_t d = pick % 3;
        out += std::string(open[d]) + " " + text(depth + 1) + " " + close[d] + " ";
      } else {
        out += words[next() % (sizeof(words) / sizeof(words[0]))];
        // The space keeps neighbours apart, so `<` followed by `=` stays two separate characters;
        // joined punctuation comes only from words such as `::` or `->`.
        out += ' ';
      }
    }
    return out;
  }

 private:
  // A xorshift step: the same seed gives the same texts on every run, so a failure can be
  // repeated. From state 1 it returns 270369. An extra call anywhere shifts all the texts that
  // follow.
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::uint32_t state_;
};

// Parses from the start of `tokens` and compares what is printed with what was read. A rejection
// ends the check quietly, since random words are mostly not valid input.
template <class Parse>
void expect_consumed_is_printed(const TokenStream& tokens, Parse parse, bool exact_order) {
  Input input(tokens, call_site);
  auto result = parse(input);
  if (!result) return;
  TokenStream printed;
  to_tokens(*result, printed);
  // Everything read since the start of the buffer, taken from the input itself and so independent
  // of what the parser stored.
  TokenStream consumed = input.tokens_since(0);
  if (exact_order) {
    EXPECT_EQ(first_difference(printed, consumed), "") << to_string(tokens);
  } else {
    // The looser check, used for generics and where clauses: it compares only the number of
    // top-level tokens, where a group counts as one, and asks that no more are printed than were
    // read.
    EXPECT_LE(printed.size(), consumed.size()) << to_string(tokens);
  }
}

TEST(Types, RandomTokensNeverBreakTheParsers) {
  Words words(12345);
  int lexed_count = 0;
  int parsed_types = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = words.text();
    Result<TokenStream> tokens = lex_with_span(text, call_site);
    // Some texts do not lex, and these are skipped; the count after the loop makes sure that
    // enough remain.
    if (!tokens) continue;
    ++lexed_count;
    Input input(*tokens, call_site);
    Result<Type> type = parse_type(input);
    if (!type) {
      // Only the type parser is held to this here; the helper calls below do not look at failures.
      EXPECT_EQ(input.mark(), 0u) << text;
    } else {
      // Counts types of more than one token, since a lone `u8` or `_` would say little about the
      // grammar.
      parsed_types += type->tokens.size() > 1;
    }
    // Each call builds its own Input, so every parser sees the text from its first token.
    expect_consumed_is_printed(*tokens, [](Input& in) { return parse_type(in); }, true);
    expect_consumed_is_printed(*tokens, [](Input& in) { return parse_generics(in); }, false);
    expect_consumed_is_printed(*tokens, [](Input& in) { return parse_where_clause(in); }, false);
    expect_consumed_is_printed(*tokens, [](Input& in) { return parse_outer_attributes(in); }, true);
    expect_consumed_is_printed(*tokens, [](Input& in) { return parse_inner_attributes(in); }, true);
    expect_consumed_is_printed(*tokens, [](Input& in) { return parse_visibility(in); }, true);
    expect_consumed_is_printed(*tokens, [](Input& in) { return parse_literal(in); }, true);
  }
  // Guards against a test that passes because it skipped nearly everything: more than half of the
  // 20000 texts must lex.
  EXPECT_GT(lexed_count, 10000);
  EXPECT_GT(parsed_types, 500);  // the words make real types often enough to test anything
}

}  // namespace
