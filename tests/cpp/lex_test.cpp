/*
 * Tests the lexer and the printer by comparing text with text. `render` turns a token stream into
 * a compact notation, optionally with line and column, so a case is a pair of source and expected
 * rendering; error cases compare message and position instead. Printing is tested by lexing the
 * printed text again and by exact expected layout, and the last test covers the wording of the
 * difference report. Positions are looked up in the `SourceMap` filled by the same lexing call, so
 * the two are kept together.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "test_support.hpp"

using namespace syntax;

namespace {

// One line per stream: `ident:a`, `lit:1u8`, `punct:+` (`punct:+~` when
// joint), groups as their delimiters around their contents; with
// `positions`, every token is followed by `@line:col` (a group by its
// opening and closing positions).
std::string render(const TokenStream& stream, const SourceMap* positions = nullptr) {
  std::string out;
  // One entry per open stream, with the root at the bottom. `group` is null for the root, so a
  // closing delimiter is printed just for real groups.
  struct Level {
    const TokenStream* stream;
    std::size_t next;
    const TokenTree* group;
  };
  std::vector<Level> stack{Level{&stream, 0, nullptr}};
  auto at = [&](Span s) { return positions ? "@" + where(*positions, s) : std::string(); };
  // Puts a blank between siblings but not after an opening delimiter. It looks at the last
  // character written, which is why a group's opening position goes before its delimiter, as in
  // `@2:7{ident:x`.
  auto sep = [&] {
    if (!out.empty() && out.back() != '(' && out.back() != '[' && out.back() != '{') out += ' ';
  };
  while (!stack.empty()) {
    // This reference may dangle once the `push_back` below reallocates. The index is advanced
    // before that and `t` refers to the stream, not to the stack, so nothing stale is used; the
    // next pass fetches the top afresh.
    Level& level = stack.back();
    if (level.next == level.stream->size()) {
      if (const TokenTree* g = level.group) {
        out += g->delimiter == Delimiter::Parenthesis ? ")" : g->delimiter == Delimiter::Bracket ? "]" : "}";
        out += at(g->close);
      }
      stack.pop_back();
      continue;
    }
    const TokenTree& t = (*level.stream)[level.next++];
    sep();
    switch (t.kind) {
      case TokenKind::Ident: out += "ident:" + t.text + at(t.span); break;
      case TokenKind::Literal: out += "lit:" + t.text + at(t.span); break;
      case TokenKind::Punct: out += "punct:" + t.text + (t.spacing == Spacing::Joint ? "~" : "") + at(t.span); break;
      case TokenKind::Group:
        out += at(t.open);
        out += t.delimiter == Delimiter::Parenthesis ? "(" : t.delimiter == Delimiter::Bracket ? "[" : "{";
        stack.push_back(Level{&t.stream, 0, &t});
        break;
    }
  }
  return out;
}

struct Case {
  std::string_view input;
  std::string_view tokens;
};

void expect_tokens(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Lexed lexed = lex_ok(c.input);
    EXPECT_EQ(render(lexed.tokens), c.tokens) << "input: " << c.input;
  }
}

}  // namespace

TEST(Lex, IdentifiersAndRawIdentifiers) {
  expect_tokens({
      {"foo _x x1 _", "ident:foo ident:_x ident:x1 ident:_"},
      {"Москва 東京 café ŉx", "ident:Москва ident:東京 ident:café ident:ŉx"},
      {"r#type r#true r#fn", "ident:r#type ident:r#true ident:r#fn"},
      {"self Self crate super", "ident:self ident:Self ident:crate ident:super"},
      // Reserved prefixes of newer editions split as older editions do.
      {"a#b match\"x\"", "ident:a punct:# ident:b ident:match lit:\"x\""},
  });
}

// A quote is joint although an identifier follows it. It does not count as punctuation for the
// token before: `&` in `&'a` and the comma in `,'b` stay alone. What starts like `'a` is a
// character literal if a quote closes it, and a lifetime if not.
TEST(Lex, LifetimesAreAJointQuoteAndAnIdentifier) {
  expect_tokens({
      {"'a 'static '_", "punct:'~ ident:a punct:'~ ident:static punct:'~ ident:_"},
      {"'r#fn 'é", "punct:'~ ident:r#fn punct:'~ ident:é"},
      {"&'a T", "punct:& punct:'~ ident:a ident:T"},
      {"'outer: loop { break 'outer; }",
       "punct:'~ ident:outer punct:: ident:loop {ident:break punct:'~ ident:outer punct:;}"},
      {"<'a,'b>", "punct:< punct:'~ ident:a punct:, punct:'~ ident:b punct:>"},
  });
}

TEST(Lex, CharacterAndByteLiterals) {
  expect_tokens({
      {"'a' '\\n' '\\'' '\"' '\\\\' '\\0'", "lit:'a' lit:'\\n' lit:'\\'' lit:'\"' lit:'\\\\' lit:'\\0'"},
      {"'\\x7f' '\\u{1F600}' '\\u{1_0}' 'é' '😀' '_'",
       "lit:'\\x7f' lit:'\\u{1F600}' lit:'\\u{1_0}' lit:'é' lit:'😀' lit:'_'"},
      {"b'a' b'\\xff' b'\\'' 'x'suffix", "lit:b'a' lit:b'\\xff' lit:b'\\'' lit:'x'suffix"},
  });
}

// Line breaks inside a string stay in the token, and so does a backslash before a line break
// together with the blanks after it. Non-ASCII text is accepted in C strings, while the error
// table refuses it in byte strings.
TEST(Lex, StringLiterals) {
  expect_tokens({
      {R"("" "a\"b" "\x41\n\t\r\\\0\u{10FFFF}")", R"(lit:"" lit:"a\"b" lit:"\x41\n\t\r\\\0\u{10FFFF}")"},
      {"\"two\nlines\" \"joined\\\n   here\"", "lit:\"two\nlines\" lit:\"joined\\\n   here\""},
      {R"("s"suffix "s"_x)", R"(lit:"s"suffix lit:"s"_x)"},
      {R"(b"bytes\xff\"" c"c str\u{e9}" c"é")", R"(lit:b"bytes\xff\"" lit:c"c str\u{e9}" lit:c"é")"},
  });
}

TEST(Lex, RawStringsWithAnyNumberOfHashes) {
  expect_tokens({
      {R"(r"raw \n" r#"has "quote""# r##"a"#b"## r"x"sfx)",
       R"(lit:r"raw \n" lit:r#"has "quote""# lit:r##"a"#b"## lit:r"x"sfx)"},
      {R"(br"b" br##"x"#"## cr"c" cr#"c"#)", R"(lit:br"b" lit:br##"x"#"## lit:cr"c" lit:cr#"c"#)"},
      {"r#\"line\nbreak\"#", "lit:r#\"line\nbreak\"#"},
      // A raw string ends at the first quote with enough hashes; more hashes follow it.
      {R"(r#"a"## x)", R"(lit:r#"a"# punct:# ident:x)"},
  });
}

// In hexadecimal, letters up to `f` are digits: `0xffu8` is `ff` with suffix `u8`, and in
// `0x01_e3` the `e` starts no exponent. A decimal number takes letters as a suffix, so `5f32` is
// one token. A sign is separate punctuation.
TEST(Lex, IntegerLiterals) {
  expect_tokens({
      {"0 123 1_000 1_ 0usize 123_u32 1i128", "lit:0 lit:123 lit:1_000 lit:1_ lit:0usize lit:123_u32 lit:1i128"},
      {"0x1F 0xffu8 0x01_e3 0x_a 0o77 0o7_i16 0b1010 0b_1 0b1u8",
       "lit:0x1F lit:0xffu8 lit:0x01_e3 lit:0x_a lit:0o77 lit:0o7_i16 lit:0b1010 lit:0b_1 lit:0b1u8"},
      {"1suffix 5f32", "lit:1suffix lit:5f32"},
      {"-1i8", "punct:- lit:1i8"},
  });
}

// What follows the dot decides. Digits continue the number; a second dot or the start of an
// identifier leaves an integer, so `1..2` gives `1`, `.`, `.`, `2` and `1.e5` gives `1`, `.`,
// `e5`. Before a blank or the end the dot belongs to the float, as in `1.`. Earlier tokens play no
// part: the tuple access `x.0.1` gets the literal `0.1`.
TEST(Lex, FloatLiteralsAndTheDotAfterANumber) {
  expect_tokens({
      {"1.0 1e10 1E-5 2.5e+3f64 1.0f32 1_000.000_1 12E+99_f64 1e_5 1e5e6",
       "lit:1.0 lit:1e10 lit:1E-5 lit:2.5e+3f64 lit:1.0f32 lit:1_000.000_1 lit:12E+99_f64 lit:1e_5 lit:1e5e6"},
      {"1.", "lit:1."},
      {"(1. + 2.)", "(lit:1. punct:+ lit:2.)"},
      {"1..2", "lit:1 punct:.~ punct:. lit:2"},
      {"1..=2", "lit:1 punct:.~ punct:.~ punct:= lit:2"},
      {"1.foo()", "lit:1 punct:. ident:foo ()"},
      {"1.e5 1._x", "lit:1 punct:. ident:e5 lit:1 punct:. ident:_x"},
      {"1.0.max(2.0)", "lit:1.0 punct:. ident:max (lit:2.0)"},
      {"x.0.1 x.0", "ident:x punct:. lit:0.1 ident:x punct:. lit:0"},
  });
}

// Joint means that another punctuation character comes directly after, whether or not the two form
// an operator. The last of a run is alone: in `::<` both colons are joint and `<` is not. An
// opening bracket is no punctuation, hence the alone `#` in `#[a]`.
TEST(Lex, PunctuationIsJointWhenPunctuationFollows) {
  expect_tokens({
      {"a::b", "ident:a punct::~ punct:: ident:b"},
      {"-> => <= >= == != && || += <<= >>= ... ..= .. ::<",
       "punct:-~ punct:> punct:=~ punct:> punct:<~ punct:= punct:>~ punct:= punct:=~ punct:= punct:!~ punct:= "
       "punct:&~ punct:& punct:|~ punct:| punct:+~ punct:= punct:<~ punct:<~ punct:= punct:>~ punct:>~ punct:= "
       "punct:.~ punct:.~ punct:. punct:.~ punct:.~ punct:= punct:.~ punct:. punct::~ punct::~ punct:<"},
      {"# ! $ % ^ * @ ~ ? , ;", "punct:# punct:! punct:$ punct:% punct:^ punct:* punct:@ punct:~ punct:? punct:, punct:;"},
      {"a+ +b", "ident:a punct:+ punct:+ ident:b"},
      {"#[a] #![b]", "punct:# [ident:a] punct:#~ punct:! [ident:b]"},  // unlike a doc comment's `#!`
      // A comment separates like a blank.
      {"x+/*c*/+y +// c\n+", "ident:x punct:+ punct:+ ident:y punct:+ punct:+"},
      {"a/b", "ident:a punct:/ ident:b"},
  });
}

TEST(Lex, CommentsAndDocComments) {
  expect_tokens({
      {"// plain\nx /* plain */ y", "ident:x ident:y"},
      {"/* a /* nested */ still comment */ x", "ident:x"},
      {"//// not doc\n/*** not doc */ /**/ /***/ x", "ident:x"},
      {"/// outer", "punct:# [ident:doc punct:= lit:\" outer\"]"},
      {"//! inner", "punct:# punct:! [ident:doc punct:= lit:\" inner\"]"},
      {"/** block */", "punct:# [ident:doc punct:= lit:\" block \"]"},
      {"/*! inner block */", "punct:# punct:! [ident:doc punct:= lit:\" inner block \"]"},
      {"/** a /* b */ c */", "punct:# [ident:doc punct:= lit:\" a /* b */ c \"]"},
      {"///\n//!", "punct:# [ident:doc punct:= lit:\"\"] punct:# punct:! [ident:doc punct:= lit:\"\"]"},
      {"/*!*/", "punct:# punct:! [ident:doc punct:= lit:\"\"]"},
      // The text is escaped as the compiler escapes it.
      {"/// say \"hi\", it's a \\ b\tc", R"(punct:# [ident:doc punct:= lit:" say \"hi\", it\'s a \\ b\tc"])"},
      {"/** two\n lines */", R"(punct:# [ident:doc punct:= lit:" two\n lines "])"},
      {"/// é e\xcc\x81 \xc2\xa0 \x7f", R"(punct:# [ident:doc punct:= lit:" é e\u{301} \u{a0} \u{7f}"])"},
      // CRLF is read as LF.
      {"/// crlf\r\nx", "punct:# [ident:doc punct:= lit:\" crlf\"] ident:x"},
  });
}

TEST(Lex, GroupsNest) {
  expect_tokens({
      {"(a [b] {c})", "(ident:a [ident:b] {ident:c})"},
      {"() [] {}", "() [] {}"},
  });
}

TEST(Lex, EveryTokenHasItsLineAndColumn) {
  Lexed lexed = lex_ok("let é = \"ü\"; // é\n  'a: {\n\tx.0 }");
  EXPECT_EQ(render(lexed.tokens, &lexed.map),
            "ident:let@1:1 ident:é@1:5 punct:=@1:7 lit:\"ü\"@1:9 punct:;@1:12 "
            "punct:'~@2:3 ident:a@2:4 punct::@2:5 @2:7{ident:x@3:2 punct:.@3:3 lit:0@3:4}@3:6");

  Lexed doc = lex_ok("x\n  /// d\n");
  const TokenTree& bracket = doc.tokens[2];
  EXPECT_EQ(where(doc.map, doc.tokens[1].span), "2:3");
  EXPECT_EQ(where(doc.map, bracket.open), "2:3");
  EXPECT_EQ(where(doc.map, bracket.close), "2:3");
  EXPECT_EQ(where(doc.map, bracket.stream[2].span), "2:3");

  Lexed group = lex_ok("f (\n)");
  EXPECT_EQ(where(group.map, group.tokens[1].span), "1:3");
  EXPECT_EQ(where(group.map, group.tokens[1].open), "1:3");
  EXPECT_EQ(where(group.map, group.tokens[1].close), "2:1");
}

TEST(Lex, WithOneSpanEveryTokenCarriesIt) {
  Result<TokenStream> lexed = lex_with_span("a (b [c]) /// d", Span{7});
  ASSERT_TRUE(lexed);
  std::vector<const TokenTree*> work;
  for (const TokenTree& t : *lexed) work.push_back(&t);
  int seen = 0;
  while (!work.empty()) {
    const TokenTree* t = work.back();
    work.pop_back();
    ++seen;
    EXPECT_EQ(t->span, Span{7});
    if (t->is_group()) {
      EXPECT_EQ(t->open, Span{7});
      EXPECT_EQ(t->close, Span{7});
      for (const TokenTree& inner : t->stream) work.push_back(&inner);
    }
  }
  // `a`, the parentheses, `b`, the brackets and `c` make five; the doc comment adds `#`, its
  // brackets, `doc`, `=` and the text. The count shows that the walk reached the made tokens as
  // well.
  EXPECT_EQ(seen, 10);

  Result<TokenStream> bad = lex_with_span("(", Span{7});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().start, Span{7});
}

TEST(Lex, BadInputIsAnErrorAtItsPlace) {
  struct Bad {
    std::string_view input;
    std::string_view message;
    std::string_view at;
  };
  // A wrong digit is reported where it stands, `0b102` at column 5, but a missing one at the start
  // of the number. Bad content of a byte literal is reported at its quote, that of a byte string
  // at the character itself. For unclosed delimiters the innermost one still open is named: in `{
  // [ (` with a `)` after it, that is `[`.
  const Bad cases[] = {
      // Unterminated literals and comments: at their start.
      {"x \"abc", "unterminated double quote string", "1:3"},
      {"b\"abc", "unterminated double quote byte string", "1:1"},
      {"c\"abc", "unterminated C string", "1:1"},
      {"fn f() {\n  let s = \"abc;\n}", "unterminated double quote string", "2:11"},
      {"r#\"abc\"", "unterminated raw string", "1:1"},
      {"br##\"abc\"#", "unterminated raw string", "1:1"},
      {"'", "unterminated character literal", "1:1"},
      {"'ab'", "character literal may only contain one codepoint", "1:1"},
      {"'1a", "unterminated character literal", "1:1"},
      {"''", "empty character literal", "1:1"},
      {"'\t'", "character constant must be escaped: `\\t`", "1:1"},
      {"b'ab'", "unterminated byte constant", "1:1"},
      {"b'é'", "non-ASCII character in byte literal", "1:2"},
      {"b''", "empty byte literal", "1:2"},
      {"x b'", "unterminated byte constant", "1:3"},
      {"x /* abc", "unterminated block comment", "1:3"},
      {"/* a /* b */", "unterminated block comment", "1:1"},
      {"/** abc", "unterminated block doc-comment", "1:1"},
      // Escapes: at the backslash.
      {"\"a\\qb\"", "unknown character escape: `q`", "1:3"},
      {"'\\x80'", "out of range hex escape", "1:2"},
      {"\"\\x4\"", "numeric character escape is too short", "1:2"},
      {"'\\u{D800}'", "invalid unicode character escape", "1:2"},
      {"'\\u{1234567}'", "overlong unicode escape", "1:2"},
      {"\"\\u{12\"", "unterminated unicode escape", "1:2"},
      {"b\"\\u{41}\"", "unicode escape in byte string", "1:3"},
      {"'\\\n'", "unknown character escape: `\\u{a}`", "1:2"},
      {"b\"é\"", "non-ASCII character in byte string literal", "1:3"},
      {"c\"a\\0\"", "null characters in C string literals are not supported", "1:4"},
      {"\"a\rb\"", "bare CR not allowed in string, use `\\r` instead", "1:3"},
      {"/// a\rb", "bare CR not allowed in doc-comment", "1:6"},
      // Numbers.
      {"0b102", "invalid digit for a base 2 literal", "1:5"},
      {"0o78", "invalid digit for a base 8 literal", "1:4"},
      {"0x", "no valid digits found for number", "1:1"},
      {"0b_", "no valid digits found for number", "1:1"},
      {"x 1e", "expected at least one digit in exponent", "1:3"},
      {"2.0em", "expected at least one digit in exponent", "1:1"},
      {"0x1.5", "hexadecimal float literal is not supported", "1:1"},
      {"0b1e", "binary literal cannot have an exponent", "1:1"},
      // Reserved raw identifiers and lifetimes.
      {"r#self", "`self` cannot be a raw identifier", "1:1"},
      {"r#_", "`_` cannot be a raw identifier", "1:1"},
      {"'r#crate", "`crate` cannot be a raw lifetime", "1:1"},
      // Delimiters.
      {"(a", "unclosed delimiter: `(`", "1:1"},
      {"{ [ (\n ) ", "unclosed delimiter: `[`", "1:3"},
      {"a)", "unexpected closing delimiter: `)`", "1:2"},
      {"(a]", "mismatched closing delimiter: `]`", "1:3"},
      {"{ (a }", "mismatched closing delimiter: `}`", "1:6"},
      // Characters that start no token.
      {"a \\ b", "unknown start of token: \\", "1:3"},
      {"x`", "unknown start of token: `", "1:2"},
      {"€", "unknown start of token: €", "1:1"},
      {"a\x01", "unknown start of token: \\u{1}", "1:2"},
      {"a \xe2\x80\x8d", "unknown start of token: \xe2\x80\x8d", "1:3"},  // zero width joiner
      {"a\xff", "stream did not contain valid UTF-8", "1:2"},
      {"\"é\xc3\"", "stream did not contain valid UTF-8", "1:3"},
      {"\xed\xa0\x80", "stream did not contain valid UTF-8", "1:1"},  // a surrogate
  };
  for (const Bad& c : cases) {
    SourceMap map;
    Result<TokenStream> lexed = lex(c.input, map);
    if (lexed) {
      // Non-fatal, so later cases still run; `continue` keeps `error()` from being asked of a
      // success.
      ADD_FAILURE() << "lexed without error: " << c.input;
      continue;
    }
    EXPECT_EQ(lexed.error().message, c.message) << "input: " << c.input;
    EXPECT_EQ(where(map, lexed.error().start), c.at) << "input: " << c.input;
    EXPECT_EQ(lexed.error().end, lexed.error().start);
  }
}

TEST(Lex, ByteOrderMarkAndCarriageReturns) {
  // The byte order mark takes no column, so `x` is at 1:1. CRLF becomes LF, inside the string too,
  // while a lone CR is a blank one column wide: `y` is at 2:1, `z` at 2:3. In C++ a hex escape
  // runs on over the hex digits that follow, so the text after the mark must not begin with one.
  Lexed lexed = lex_ok("\xEF\xBB\xBFx\r\ny\rz \"a\r\nb\"");
  EXPECT_EQ(render(lexed.tokens, &lexed.map), "ident:x@1:1 ident:y@2:1 ident:z@2:3 lit:\"a\nb\"@2:5");
}

TEST(Lex, AFileMayBeginWithAShebang) {
  const Case cases[] = {
      {"#!/usr/bin/env run\nfn main", "ident:fn@2:1 ident:main@2:4"},
      {"#!x", ""},
      {"#![allow(x)]", "punct:#~@1:1 punct:!@1:2 @1:3[ident:allow@1:4 @1:9(ident:x@1:10)@1:11]@1:12"},
      {"#! /* c */\n [a]", "punct:#~@1:1 punct:!@1:2 @2:2[ident:a@2:3]@2:4"},
      {"\xEF\xBB\xBF#!sh\nx", "ident:x@2:1"},
      {"x\n#!sh", "ident:x@1:1 punct:#~@2:1 punct:!@2:2 ident:sh@2:3"},
  };
  for (const Case& c : cases) {
    SourceMap map;
    Result<TokenStream> lexed = lex_file(c.input, map);
    ASSERT_TRUE(lexed) << c.input << ": " << lexed.error().message;
    EXPECT_EQ(render(*lexed, &map), c.tokens) << "input: " << c.input;
  }
}

TEST(Lex, DeepNestingUsesConstantStack) {
  const std::size_t depth = 100000;
  std::string text(depth, '(');
  text.append(depth, ')');
  Lexed lexed = lex_ok(text);
  ASSERT_EQ(lexed.tokens.size(), 1u);
  const TokenTree* innermost = &lexed.tokens[0];
  std::size_t levels = 1;
  while (!innermost->stream.empty()) {
    innermost = &innermost->stream[0];
    ++levels;
  }
  EXPECT_EQ(levels, depth);
  // The innermost group closes first, right after the 100000 opening characters.
  EXPECT_EQ(where(lexed.map, innermost->close), "1:100001");

  // Printing and comparing walk the same depth.
  std::string printed = to_string(lexed.tokens);
  EXPECT_EQ(printed, text);
  EXPECT_EQ(first_difference(lexed.tokens, lexed.tokens), "");

  SourceMap map;
  Result<TokenStream> unclosed = lex(std::string(depth, '('), map);
  ASSERT_FALSE(unclosed);
  EXPECT_EQ(unclosed.error().message, "unclosed delimiter: `(`");
  EXPECT_EQ(where(map, unclosed.error().start), "1:100000");

  // Blocks nested as deep print in linear size: indentation stops growing.
  std::string blocks;
  for (std::size_t i = 0; i < depth; ++i) blocks += "{;";
  blocks.append(depth, '}');
  Lexed nested_blocks = lex_ok(blocks);
  std::string printed_blocks = to_string(nested_blocks.tokens);
  // With one line per level and four blanks more on each, indentation alone would reach about 20
  // billion characters (4 * 100000 * 100000 / 2). The limit here is 20 million.
  EXPECT_LT(printed_blocks.size(), 200 * depth);
  EXPECT_EQ(difference(lex_ok(printed_blocks).tokens, nested_blocks.tokens), "");

  std::string comments;
  for (std::size_t i = 0; i < depth; ++i) comments += "/*";
  for (std::size_t i = 0; i < depth; ++i) comments += "*/";
  EXPECT_TRUE(lex_ok(comments + "x").tokens.size() == 1);
}

TEST(Print, LexesBackIntoTheSameTokens) {
  // The samples lean on places where a blank matters: `& &y` is not `&&`, `/ /b` must not turn
  // into a comment, `r "x"` is not a raw string, and `1 .5` is not `1.5`.
  const std::string_view samples[] = {
      "a+=b; x->y; 'a: loop { break 'a; } &&x & &y || !z !=w",
      "#![inner] #[outer] /// doc \"with\" quotes\n//! inner \"#\n fn f() {}",
      "r#type r #x b 'a r \"x\" b 'c' x#y",
      "1. .. 1..2 1.0.max(x) 1. .x 1 .5 x.0.1 1.e5",
      "a / /b x/ *y a/ /**/ *b",
      "- -1 -1 a::<B>::c <<= >>= ..= ... $x #x @ ~ ? < -",
      "b\"x\" br#\"y\"# c\"z\" cr##\"w\"## 'c' b'c' \"s\"suffix 1u8 'x'y",
      "foo!(x) if !x {} &'a mut T ::core::fmt::Debug <T as ::m::Tr>::f",
      "impl<'a, T: ?Sized + 'a> X for Y where T: 'a { fn f(&self) -> u8 { 0 } }",
      "a: b :: c : ::d x::  y ; ; , , . .",
      "((())) [[]] {{}} ({[]}) {;} {};",
      "\"two\nlines\" x",
  };
  for (std::string_view sample : samples) {
    Lexed original = lex_ok(sample);
    std::string printed = to_string(original.tokens);
    Lexed again = lex_ok(printed);
    EXPECT_EQ(difference(again.tokens, original.tokens), "") << "sample: " << sample << "\nprinted: " << printed;
  }
}

TEST(Print, ReadsLikeCode) {
  // The expected text is exact, blanks and line breaks included. A block with one expression stays
  // on its line, while statements or several functions get a line each, indented by four. A
  // closing brace ends the line before `fn`, `struct` or `x`, but not before `else`.
  const Case cases[] = {
      {"pub fn get(&self) -> u8 { self.0 } fn f() {}", "pub fn get(&self) -> u8 { self.0 }\nfn f() {}"},
      {"impl X { fn a() { 1 } fn b() {} }", "impl X {\n    fn a() { 1 }\n    fn b() {}\n}"},
      {"if a { b } else { c }", "if a { b } else { c }"},
      {"[0u8; 4] x?.y ..z", "[0u8; 4] x?.y .. z"},
      {"#[inline] a::b(x, y)?.c;", "#[inline] a::b(x, y)?.c;"},
      {"impl X {} struct S;", "impl X {}\nstruct S;"},
      {"fn f() { let x = 1; g(); } x", "fn f() {\n    let x = 1;\n    g();\n}\nx"},
      {"S { a: 1 }; T", "S { a: 1 };\nT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_string(lex_ok(c.input).tokens), c.tokens) << "input: " << c.input;
  }
}

TEST(Print, KeepsMadeTokensApart) {
  // Streams the lexer cannot produce but code builds: an invisible group
  // prints as its contents, and adjacent words and literals stay apart.
  TokenStream inner;
  inner.push(TokenTree::ident("u8", call_site));
  TokenStream s;
  s.push(TokenTree::ident("x", call_site));
  s.push(TokenTree::group(Delimiter::None, inner, call_site));
  s.push(TokenTree::literal("1", call_site));
  s.push(TokenTree::punct('.', Spacing::Alone, call_site));
  s.push(TokenTree::ident("r", call_site));
  s.push(TokenTree::literal("\"s\"", call_site));
  // The blanks in the result matter: `u81` would be one identifier and `r"s"` a raw string.
  EXPECT_EQ(to_string(s), "x u8 1 .r \"s\"");
}

TEST(FirstDifference, NamesThePlaceAndBothTokens) {
  // Token numbers start at 1 and `>` steps into a group: `token 2 > 2` is the second token inside
  // the second token. Spacing counts as a difference, so `+=` does not equal `+ =`. A stream that
  // is too short is reported as the end, on whichever side it is.
  const struct {
    std::string_view actual, expected, difference;
  } cases[] = {
      {"a (b c)", "a (b c)", ""},
      {"a + b", "a - b", "token 2: expected punct `-` (alone), found punct `+` (alone)"},
      {"a (b +=)", "a (b + =)", "token 2 > 2: expected punct `+` (alone), found punct `+` (joint)"},
      {"a [b]", "a (b)", "token 2: expected group `( … )`, found group `[ … ]`"},
      {"a (b)", "a (b c)", "token 2 > 2: expected ident `c`, found the end"},
      {"a b 1", "a b", "token 3: expected the end, found literal `1`"},
      {"1u8", "1", "token 1: expected literal `1`, found literal `1u8`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_difference(lex_ok(c.actual).tokens, lex_ok(c.expected).tokens), c.difference)
        << c.actual << " vs " << c.expected;
  }
}
