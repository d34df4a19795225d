// Parse buffers: punctuation, keywords, identifiers, lifetimes and groups,
// the end-of-input prefix, invisible groups, trial parses, the unexpected
// token rule; the lookahead, custom keywords, comma-separated lists and the
// whole-input driver.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "syntax_support.hpp"

using namespace syntax_test;

namespace {

TEST(ReservedWords, AreExactlyTheFortyEight) {
  const char* const reserved[] = {
      "_",     "abstract", "as",     "become", "box",     "break",  "const", "continue", "crate",  "do",
      "else",  "enum",     "extern", "false",  "final",   "fn",     "for",   "if",       "impl",   "in",
      "let",   "loop",     "macro",  "match",  "mod",     "move",   "mut",   "override", "priv",   "pub",
      "ref",   "return",   "Self",   "self",   "static",  "struct", "super", "trait",    "true",   "type",
      "typeof", "unsafe",  "unsized", "use",   "virtual", "where",  "while", "yield",
  };
  for (const char* word : reserved) EXPECT_TRUE(is_reserved_word(word)) << word;
  for (const char* word : {"dyn", "async", "await", "try", "union", "default", "macro_rules", "get", "Debug",
                           "r#type", "Struct", "types", "self_", "", "__"})
    EXPECT_FALSE(is_reserved_word(word)) << word;
}

// What a punctuation step sees and consumes, joint characters included.
TEST(Punctuation, MatchesJointCharactersAndThePrefixOfLongerOnes) {
  struct Case {
    std::string_view text;
    std::string_view punct;
    bool matches;
    std::size_t consumed;  // token trees read by parse_punct
  };
  const Case cases[] = {
      {"::", ":", true, 1},     {"::", "::", true, 2},    {": :", "::", false, 0},  {":", "::", false, 0},
      {"..=", "..", true, 2},   {"..=", "..=", true, 3},  {".. =", "..=", false, 0}, {". .", "..", false, 0},
      {"->", "-", true, 1},     {"->", "->", true, 2},    {"- >", "->", false, 0},  {"=>", "=", true, 1},
      {"=>", "=>", true, 2},    {"<=", "<", true, 1},     {"<=", "<=", true, 2},    {">>=", ">", true, 1},
      {">>=", ">>", true, 2},   {">>=", ">>=", true, 3},  {"...", "..", true, 2},   {",", ":", false, 0},
      {"a", ",", false, 0},     {"", ",", false, 0},      {"(,)", ",", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " as " + std::string(c.punct));
    Lexed lexed = lex_ok(c.text);
    Input input(lexed.tokens, call_site);
    EXPECT_EQ(input.peek_punct(c.punct), c.matches);
    Result<Span> span = input.parse_punct(c.punct);
    EXPECT_EQ(span.ok(), c.matches);
    EXPECT_EQ(input.mark(), c.consumed);
    if (span) {
      EXPECT_EQ(where(lexed.map, *span), "1:1");
    } else {
      EXPECT_EQ(span.error().message, "expected `" + std::string(c.punct) + "`");  // never the prefix
      EXPECT_EQ(where(lexed.map, span.error().start), c.text.empty() ? "call site" : "1:1");
    }
  }
}

// Keywords, names, lifetimes and groups fail at the next token, or at the end
// of their buffer with the prefix; the end of a group's buffer is its
// closing delimiter.
TEST(TokenSteps, FailAtTheNextTokenOrAtTheEndWithThePrefix) {
  // `text` is one brace group: the buffer is its contents.
  auto check = [](const char* text, auto step, const char* message, const char* at) {
    SCOPED_TRACE(text);
    Lexed lexed = lex_ok(text);
    ASSERT_TRUE(lexed.tokens.size() == 1 && lexed.tokens[0].is_group(Delimiter::Brace));
    const TokenTree& group = lexed.tokens[0];
    Input input(group.stream, group.close);
    auto result = step(input);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, message);
    EXPECT_EQ(where(lexed.map, result.error().start), at);
    EXPECT_EQ(input.mark(), 0u);  // a failed step consumes nothing
  };
  auto keyword = [](Input& in) { return in.parse_keyword("struct"); };
  auto ident = [](Input& in) { return in.parse_ident(); };
  auto any_ident = [](Input& in) { return in.parse_any_ident(); };
  auto lifetime = [](Input& in) { return in.parse_lifetime(); };
  auto parens = [](Input& in) { return in.parse_group(Delimiter::Parenthesis); };
  auto brackets = [](Input& in) { return in.parse_group_tree(Delimiter::Bracket); };
  auto braces = [](Input& in) { return in.parse_group(Delimiter::Brace); };
  auto colon = [](Input& in) { return in.parse_punct(":"); };
  check("{ enum }", keyword, "expected `struct`", "1:3");
  check("{ r#struct }", keyword, "expected `struct`", "1:3");
  check("{ Struct }", keyword, "expected `struct`", "1:3");
  check("{\n}", keyword, "unexpected end of input, expected `struct`", "2:1");
  check("{ type }", ident, "expected identifier", "1:3");
  check("{ _ }", ident, "expected identifier", "1:3");
  check("{ 'a }", ident, "expected identifier", "1:3");
  check("{ (a) }", ident, "expected identifier", "1:3");
  check("{ }", ident, "unexpected end of input, expected identifier", "1:3");
  check("{ 5 }", any_ident, "expected identifier", "1:3");
  check("{ a }", lifetime, "expected lifetime", "1:3");
  check("{}", lifetime, "unexpected end of input, expected lifetime", "1:2");
  check("{ [a] }", parens, "expected parentheses", "1:3");
  check("{ (a) }", brackets, "expected square brackets", "1:3");
  check("{ x }", braces, "expected curly braces", "1:3");
  check("{ }", parens, "unexpected end of input, expected parentheses", "1:3");
  check("{ ; }", colon, "expected `:`", "1:3");
  check("{ }", colon, "expected `:`", "1:3");
}

TEST(TokenSteps, ReadWhatTheyName) {
  Lexed lexed = lex_ok("struct r#type Self 'static 'a (x) [y]");
  Input input(lexed.tokens, call_site);
  Result<Span> keyword = input.parse_keyword("struct");
  ASSERT_TRUE(keyword);
  EXPECT_EQ(where(lexed.map, *keyword), "1:1");
  EXPECT_FALSE(input.peek_keyword("type"));  // raw identifiers are no keywords
  Result<TokenTree> raw = input.parse_ident();
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->text, "r#type");
  EXPECT_FALSE(input.peek_ident());
  EXPECT_TRUE(input.peek_any_ident());
  EXPECT_TRUE(input.parse_any_ident());
  Result<TokenStream> lifetime = input.parse_lifetime();
  ASSERT_TRUE(lifetime);
  EXPECT_EQ(difference(*lifetime, tokens_of("'static")), "");
  ASSERT_TRUE(input.parse_lifetime());
  {
    Result<Input> parens = input.parse_group(Delimiter::Parenthesis);
    ASSERT_TRUE(parens);
    EXPECT_EQ(where(lexed.map, parens->end_span()), "1:33");
    EXPECT_TRUE(parens->parse_ident());
    Result<TokenTree> missing = parens->parse_ident();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "unexpected end of input, expected identifier");
    EXPECT_EQ(where(lexed.map, missing.error().start), "1:33");
  }
  EXPECT_EQ(where(lexed.map, input.span()), "1:35");
  Result<TokenTree> brackets = input.parse_group_tree(Delimiter::Bracket);
  ASSERT_TRUE(brackets);
  EXPECT_TRUE(brackets->is_group(Delimiter::Bracket));
  EXPECT_TRUE(input.is_empty());
  EXPECT_EQ(input.span(), call_site);
}

TEST(TokenSteps, DelimiterNames) {
  EXPECT_EQ(delimiter_name(Delimiter::Parenthesis), "parentheses");
  EXPECT_EQ(delimiter_name(Delimiter::Bracket), "square brackets");
  EXPECT_EQ(delimiter_name(Delimiter::Brace), "curly braces");
  EXPECT_EQ(delimiter_name(Delimiter::None), "invisible group");
}

// `$x:ident`, `$l:literal`, `$l:lifetime` arrive as invisible groups of one
// fragment: the token steps see through them and consume the whole group.
TEST(InvisibleGroups, TokenStepsSeeThroughOneFragment) {
  Lexed lexed = lex_ok("name struct , 'a 5 a b");
  const TokenStream& t = lexed.tokens;
  auto one = [&](std::size_t i) {
    TokenStream s;
    s.push(t[i]);
    return s;
  };
  auto two = [&](std::size_t i) {
    TokenStream s;
    s.push(t[i]);
    s.push(t[i + 1]);
    return s;
  };
  TokenStream stream;
  stream.push(invisible(one(0)));
  stream.push(invisible(one(1)));
  stream.push(invisible(one(2)));
  stream.push(invisible(two(3)));
  {
    TokenStream nested;
    nested.push(invisible(one(5)));
    stream.push(invisible(nested));
  }
  stream.push(invisible(two(6)));  // two identifiers: no fragment to see through
  Input input(stream, call_site);
  Result<TokenTree> name = input.parse_ident();
  ASSERT_TRUE(name);
  EXPECT_EQ(name->text, "name");
  EXPECT_EQ(where(lexed.map, name->span), "1:1");
  EXPECT_TRUE(input.parse_keyword("struct"));
  EXPECT_TRUE(input.parse_punct(","));
  Result<TokenStream> lifetime = input.parse_lifetime();
  ASSERT_TRUE(lifetime);
  EXPECT_EQ(difference(*lifetime, tokens_of("'a")), "");
  EXPECT_TRUE(peek_literal(input));
  EXPECT_TRUE(parse_literal(input));
  EXPECT_FALSE(input.peek_ident());
  EXPECT_FALSE(input.peek_any_ident());
  EXPECT_TRUE(input.peek_group(Delimiter::None));
  EXPECT_TRUE(input.parse_group(Delimiter::None));
  EXPECT_TRUE(input.is_empty());
}

TEST(Trials, AForkConsumesNothingUntilCommitted) {
  Lexed lexed = lex_ok("a b c");
  Input input(lexed.tokens, call_site);
  {
    Input trial = input.fork();
    EXPECT_TRUE(trial.parse_ident());
    EXPECT_TRUE(trial.parse_ident());
  }
  EXPECT_EQ(input.mark(), 0u);
  Input trial = input.fork();
  EXPECT_TRUE(trial.parse_ident());
  input.advance_to(trial);
  EXPECT_EQ(input.mark(), 1u);
  EXPECT_EQ(difference(input.tokens_since(0), tokens_of("a")), "");
  EXPECT_TRUE(input.tokens_since(1).empty());
}

// After a successful parse: "unexpected token" at the first unread token of
// the earliest group finished with tokens left, else at the first token left
// at the top level; a parse error wins over both.
TEST(WholeInput, UnexpectedTokenRule) {
  // A name, then any number of parenthesis groups, each read for one name.
  auto names = [](Input& input) -> Result<int> {
    Result<TokenTree> first = input.parse_ident();
    if (!first) return first.take_error();
    int groups = 0;
    while (input.peek_group(Delimiter::Parenthesis)) {
      Result<Input> group = input.parse_group(Delimiter::Parenthesis);
      Result<TokenTree> inner = group->parse_ident();
      if (!inner) return inner.take_error();
      ++groups;
    }
    return groups;
  };
  struct Case {
    std::string_view text;
    std::string_view message;  // "" for success
    std::string_view at;
  };
  const Case cases[] = {
      {"a (b) (c)", "", ""},
      {"a (b) (c) d", "unexpected token", "1:11"},
      {"a (b x) (c y) d", "unexpected token", "1:6"},
      {"a (b) (c y) d", "unexpected token", "1:10"},
      {"a (b x) (5)", "expected identifier", "1:10"},
      {"", "unexpected end of input, expected identifier", "call site"},
      {"5", "expected identifier", "1:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    Lexed lexed = lex_ok(c.text);
    Result<int> result = parse_whole_input(lexed.tokens, names);
    if (c.message.empty()) {
      EXPECT_TRUE(result) << result.error().message;
      continue;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(where(lexed.map, result.error().start), c.at);
  }
}

// Forks and moved-from buffers record nothing; a group left unfinished inside
// a committed trial is recorded; the first record wins.
TEST(WholeInput, RecordsOnlyTheRealParse) {
  auto run = [](std::string_view text, auto parse) {
    Lexed lexed = lex_ok(text);
    auto result = parse_whole_input(lexed.tokens, parse);
    return result ? std::string("ok") : result.error().message + " at " + where(lexed.map, result.error().start);
  };
  // A dropped trial that left a group unfinished.
  EXPECT_EQ(run("(a b)",
                [](Input& input) -> Result<bool> {
                  {
                    Input trial = input.fork();
                    Result<Input> group = trial.parse_group(Delimiter::Parenthesis);
                    (void)group->parse_ident();
                  }
                  Result<Input> group = input.parse_group(Delimiter::Parenthesis);
                  (void)group->parse_ident();
                  (void)group->parse_ident();
                  return true;
                }),
            "ok");
  // A committed trial that left a group unfinished.
  EXPECT_EQ(run("(a b) c",
                [](Input& input) -> Result<bool> {
                  Input trial = input.fork();
                  {
                    Result<Input> group = trial.parse_group(Delimiter::Parenthesis);
                    (void)group->parse_ident();
                  }
                  input.advance_to(trial);
                  return true;
                }),
            "unexpected token at 1:4");
  // A buffer moved from records nothing; the one it moved into does.
  EXPECT_EQ(run("(a b)",
                [](Input& input) -> Result<bool> {
                  Result<Input> first = input.parse_group(Delimiter::Parenthesis);
                  Input moved(std::move(*first));
                  (void)moved.parse_ident();
                  (void)moved.parse_ident();
                  return true;
                }),
            "ok");
  EXPECT_EQ(run("(a b) (c d)",
                [](Input& input) -> Result<bool> {
                  {
                    Result<Input> first = input.parse_group(Delimiter::Parenthesis);
                    Input moved(std::move(*first));
                  }
                  Result<Input> second = input.parse_group(Delimiter::Parenthesis);
                  return true;
                }),
            "unexpected token at 1:2");
}

TEST(Lookahead, ListsWhatWasAskedInOrder) {
  struct Case {
    std::string_view text;  // one brace group: the buffer is its contents
    int asked;
    std::string_view message;
    std::string_view at;
  };
  const Case cases[] = {
      {"{ x }", 1, "expected `..=`", "1:3"},
      {"{ x }", 2, "expected `..=` or `..`", "1:3"},
      {"{ x }", 4, "expected one of: `..=`, `..`, `;`, `,`", "1:3"},
      {"{ (x) }", 7, "expected one of: `..=`, `..`, `;`, `,`, identifier, lifetime, `where`", "1:3"},
      {"{ }", 4, "unexpected end of input, expected one of: `..=`, `..`, `;`, `,`", "1:3"},
      {"{ [x] }", 9,
       "expected one of: `..=`, `..`, `;`, `,`, identifier, lifetime, `where`, literal, curly braces", "1:3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.asked));
    Lexed lexed = lex_ok(c.text);
    const TokenTree& group = lexed.tokens[0];
    Input input(group.stream, group.close);
    Lookahead lookahead(input);
    bool any = false;
    const int asked = c.asked;
    if (asked > 0) any |= lookahead.peek_punct("..=");
    if (asked > 1) any |= lookahead.peek_punct("..");
    if (asked > 2) any |= lookahead.peek_punct(";");
    if (asked > 3) any |= lookahead.peek_punct(",");
    if (asked > 4) any |= lookahead.peek_ident();
    if (asked > 5) any |= lookahead.peek_lifetime();
    if (asked > 6) any |= lookahead.peek_keyword("where");
    if (asked > 7) any |= lookahead.peek_literal();
    if (asked > 8) any |= lookahead.peek_group(Delimiter::Brace);
    EXPECT_FALSE(any);
    Error error = lookahead.error();
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(where(lexed.map, error.start), c.at);
  }
  Lexed lexed = lex_ok("..= x");
  Input input(lexed.tokens, call_site);
  Lookahead lookahead(input);
  EXPECT_TRUE(lookahead.peek_punct(".."));  // `..` is the start of `..=`
  EXPECT_TRUE(lookahead.expect("a thing", true));
  EXPECT_FALSE(lookahead.expect("another", false));
  EXPECT_EQ(lookahead.error().message, "expected one of: `..`, a thing, another");
}

TEST(CustomKeywords, MatchOneExactIdentifier) {
  using get = CustomKeyword<"get">;
  using Debug = CustomKeyword<"Debug">;
  EXPECT_EQ(get::word(), "get");
  struct Case {
    std::string_view text;  // one brace group: the buffer is its contents
    bool is_get;
    std::string_view at;  // the keyword's span, or where the error is
  };
  const Case cases[] = {
      {"{ get }", true, "1:3"},
      {"{ get::Foo }", true, "1:3"},
      {"{ r#get }", false, "1:3"},
      {"{ Get }", false, "1:3"},
      {"{ getter }", false, "1:3"},
      {"{ [get] }", false, "1:3"},
      {"{ 'get }", false, "1:3"},
      {"{ }", false, "1:3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    Lexed lexed = lex_ok(c.text);
    const TokenTree& group = lexed.tokens[0];
    Input input(group.stream, group.close);
    Result<get> keyword = input.parse<get>();
    if (c.is_get) {
      ASSERT_TRUE(keyword);
      EXPECT_EQ(where(lexed.map, keyword->span), c.at);
      EXPECT_EQ(input.mark(), 1u);
    } else {
      ASSERT_FALSE(keyword);
      EXPECT_EQ(keyword.error().message,
                input.is_empty() ? "unexpected end of input, expected `get`" : "expected `get`");
      EXPECT_EQ(where(lexed.map, keyword.error().start), c.at);
      EXPECT_EQ(input.mark(), 0u);
    }
  }
  Lexed lower = lex_ok("debug");
  Input at_lower(lower.tokens, call_site);
  EXPECT_FALSE(at_lower.parse<Debug>());
  Input at_end(TokenStream{}, call_site);
  Result<Debug> missing = at_end.parse<Debug>();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "unexpected end of input, expected `Debug`");
  EXPECT_EQ(missing.error().start, call_site);

  TokenStream wrapped;
  TokenStream word;
  word.push(TokenTree::ident("get", Span{7}));
  wrapped.push(invisible(word));
  Input through(wrapped, call_site);
  Result<get> seen = through.parse<get>();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->span, Span{7});
  EXPECT_TRUE(through.is_empty());
}

TEST(Terminated, ReadsACommaSeparatedListToTheEnd) {
  auto ident = [](Input& in) { return in.parse_ident(); };
  struct Case {
    std::string_view text;
    std::size_t count;         // elements read, on success
    std::string_view message;  // "" for success
    std::string_view at;
  };
  const Case cases[] = {
      {"{ a, b, c }", 3, "", ""},
      {"{ a, b, }", 2, "", ""},
      {"{ }", 0, "", ""},
      {"{ a }", 1, "", ""},
      {"{ a b }", 0, "expected `,`", "1:5"},
      {"{ a, , }", 0, "expected identifier", "1:6"},
      {"{ , }", 0, "expected identifier", "1:3"},
      {"{ a; }", 0, "expected `,`", "1:4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    Lexed lexed = lex_ok(c.text);
    const TokenTree& group = lexed.tokens[0];
    Input input(group.stream, group.close);
    Result<std::vector<TokenTree>> list = parse_terminated<TokenTree>(input, ident);
    if (c.message.empty()) {
      ASSERT_TRUE(list) << list.error().message;
      EXPECT_EQ(list->size(), c.count);
      EXPECT_TRUE(input.is_empty());
    } else {
      ASSERT_FALSE(list);
      EXPECT_EQ(list.error().message, c.message);
      EXPECT_EQ(where(lexed.map, list.error().start), c.at);
    }
  }
}

}  // namespace
