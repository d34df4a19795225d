// The declaration parser on lexed text: what it builds from accepted
// declarations, and the message and token of every rejection.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lib.hpp"
#include "parse.hpp"
#include "syntax/lex.hpp"
#include "test_support.hpp"

using namespace morvane;
using syntax::Span;
using syntax::TokenStream;

namespace {

// Source text in which a backtick marks the token where an error must point.
// The backtick is removed before lexing.
struct Marked {
  // The source without its mark. This is the text that gets lexed, so the mark never shifts a
  // token.
  std::string text;
  // False means that the error must sit at the call site, as it does when a top-level input runs
  // out of tokens.
  bool has_mark = false;
  // Line and column in "text", both counted from 1, and meaningful only when has_mark is true.
  syntax::SourceLocation mark;

  // Copies the source one char at a time while tracking the position that the next kept char will
  // have. For "struct Foo(u32)`;" fifteen chars are kept before the mark, so the mark is 1:16,
  // which is where the semicolon stands in "text".
  explicit Marked(std::string_view source) {
    std::uint32_t line = 1, column = 1;
    for (char c : source) {
      // Only the first backtick is a mark. A second one would stay in the text and reach the
      // lexer.
      if (c == '`' && !has_mark) {
        has_mark = true;
        mark = {line, column};
        // Skipping the append and the column step together is what makes the mark equal to the
        // position of the following char.
        continue;
      }
      text += c;
      // The newline itself is kept and the column restarts at 1, so a mark after "\n" and four
      // blanks is 2:5.
      if (c == '\n') {
        ++line;
        column = 1;
      } else {
        // One column per char, that is per byte, so a source with non-ASCII text before the mark
        // would count each byte of a character.
        ++column;
      }
    }
  }
};

// Written as "line:column" because expect_rejection compares it as a string with the result of
// where().
std::string position(syntax::SourceLocation at) { return std::to_string(at.line) + ":" + std::to_string(at.column); }

// Tokens as text, one blank between tokens, groups with their delimiters:
// stable whatever the printer's spacing.
std::string render(const TokenStream& stream) {
  std::string out;
  for (const syntax::TokenTree& tree : stream) {
    if (!out.empty()) out += ' ';
    if (!tree.is_group()) {
      // Each token prints on its own, so a path separator comes out as ": :" and a lifetime as "'
      // a". Expected strings in the tables below have to be spelled that way.
      out += tree.text;
      continue;
    }
    // Both tables are indexed by the integer value of the delimiter, so their order must follow
    // the order of the enumerators.
    static constexpr const char* open[] = {"(", "{", "[", "<<"};
    static constexpr const char* close[] = {")", "}", "]", ">>"};
    auto d = static_cast<int>(tree.delimiter);
    std::string inner = render(tree.stream);
    // An empty group prints without inner blanks: "()" against "( u8 , u16 )".
    out += open[d] + (inner.empty() ? "" : " " + inner + " ") + close[d];
  }
  return out;
}

// The name table is indexed by the tag and must stay in the order of its enumerators. The type is
// added only when there is one, so a kind without a type prints as a bare word, such as
// "Disabled".
std::string render(const AccessorKind& kind) {
  static constexpr const char* names[] = {"Default", "Conv", "UnsafeConv", "TryConv", "Disabled"};
  std::string out = names[kind.tag];
  if (kind.ty) out += "(" + render(kind.ty->tokens) + ")";
  return out;
}

// Prints the form and its bounds in source order, without evaluating them: "9..3" gives "Range(9,
// 3)". A form without bounds still gets its parentheses, as in "RangeFull()". The name table
// depends on the order of the tags.
std::string render(const Bits& bits) {
  static constexpr const char* names[] = {"Single", "Range", "RangeInclusive", "OffsetAndLength", "RangeFull"};
  std::string out = std::string(names[bits.tag]) + "(";
  // A bound can be more than one token, so it goes through the stream printer: -1 becomes "- 1".
  for (std::size_t i = 0; i < bits.bounds.size(); ++i) out += (i ? ", " : "") + render(bits.bounds[i].tokens);
  return out + ")";
}

// A field as "get=... set=... bits=...".
std::string render(const Field& field) {
  return "get=" + render(field.get_kind) + " set=" + render(field.set_kind) + " bits=" + render(field.bits);
}

// ---------------------------------------------------------------------------
// Rejections

struct Rejection {
  std::string_view source;  // a backtick marks the token that the error points at
  std::string_view message;
};

// Lexes the text without its mark, parses it, and requires the exact message and the marked
// position for both ends of the error. The tokens and the map come from the same lexing, which is
// what lets where() turn a span back into a line and column.
void expect_rejection(const Rejection& row) {
  Marked marked(row.source);
  Lexed lexed = lex_ok(marked.text);
  SCOPED_TRACE(marked.text);
  syntax::Result<Struct> result = parse_declaration(lexed.tokens);
  // A fatal assertion leaves only this helper, so the caller goes on with its next row. It also
  // keeps error() from being read on an accepted input.
  ASSERT_FALSE(result.ok()) << "accepted";
  const syntax::Error& error = result.error();
  EXPECT_EQ(error.message, row.message);
  // Input that ends inside a group is reported at the closing delimiter, which a row can mark.
  // Input that ends at the top level has no such token, so those rows carry no mark and expect the
  // call site.
  std::string expected = marked.has_mark ? position(marked.mark) : std::string("call site");
  EXPECT_EQ(where(lexed.map, error.start), expected);
  EXPECT_EQ(where(lexed.map, error.end), expected);
}

// Follows the head from attributes to the point where the kind of body is decided. There a
// semicolon means an empty struct, parentheses mean a tuple struct, and other tokens or the end of
// input give "Unknown struct type". A where clause changes one of these: parentheses after it are
// reported as unknown, while a semicolon after it is still an empty struct.
TEST(DeclarationErrors, HeadStorageAndBodyDecision) {
  const Rejection rows[] = {
      {"", "unexpected end of input, expected `struct`"},
      {"#`x struct Foo(u32) {}", "expected square brackets"},
      {"#[a] #[b] `enum Foo(u32) {}", "expected `struct`"},
      {"`enum Foo(u32) {}", "expected `struct`"},
      {"pub `fn Foo(u32) {}", "expected `struct`"},
      {"struct", "unexpected end of input, expected identifier"},
      {"struct `type(u32) {}", "expected identifier"},
      {"struct `Self(u32) {}", "expected identifier"},
      {"struct `3(u32) {}", "expected identifier"},
      {"struct Foo", "unexpected end of input, expected parentheses"},
      {"struct Foo `{}", "expected parentheses"},
      {"struct Foo`;", "expected parentheses"},
      {"struct Foo<T> `[T] {}", "expected parentheses"},
      {"struct Foo(`) {}",
       "unexpected end of input, expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, "
       "`<`, square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime"},
      {"struct Foo(pub `) {}",
       "unexpected end of input, expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, "
       "`<`, square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime"},
      {"struct Foo(u32)`;", "Empty structs are not supported"},
      {"struct Foo(u32): Debug`;", "Empty structs are not supported"},
      {"struct Foo<T>(T) where T: Copy`;", "Empty structs are not supported"},
      {"struct Foo(u32)`(u8, u16);", "Tuple structs are not supported"},
      {"struct Foo(u32): Debug `(u8);", "Tuple structs are not supported"},
      {"struct Foo<T>(T) where T: 'static `(u8);", "Unknown struct type"},
      {"struct Foo(u32)", "Unknown struct type"},
      {"struct Foo(u32): Debug,", "Unknown struct type"},
      {"struct Foo(u32) where T: Copy", "Unknown struct type"},
      {"struct Foo(u32) `[] {}", "Unknown struct type"},
      {"struct Foo(u32) `= 3;", "Unknown struct type"},
  };
  for (const Rejection& row : rows) expect_rejection(row);
}

// A word that is not a known option ends the option list without an error of its own and is not
// consumed. In "Debug, Clone {}" the parser takes "Debug" and the comma, stops at "Clone", and the
// body decision then rejects that token. Case and the raw prefix count: "debug" and "r#Debug" are
// not options.
TEST(DeclarationErrors, StructOptionsEndSilentlyAndLeaveTheTokenToTheBodyDecision) {
  const Rejection rows[] = {
      {"struct Foo(u32): Debug `FromRaw {}", "Unknown struct type"},
      {"struct Foo(u32): `debug {}", "Unknown struct type"},
      {"struct Foo(u32): `, {}", "Unknown struct type"},
      {"struct Foo(u32): Debug, `Clone {}", "Unknown struct type"},
      {"struct Foo(u32): `r#Debug {}", "Unknown struct type"},
      {"struct Foo(u32):`: Debug {}", "Unknown struct type"},
      {"struct Foo(u32): Debug`: FromRaw {}", "Unknown struct type"},
      {"struct Foo<T>(T) where T: Copy`: Debug {}", "Unknown struct type"},
  };
  for (const Rejection& row : rows) expect_rejection(row);
}

// An inner attribute is refused at the first one in the body, but a malformed one further on wins,
// because the whole run is read before the refusal: "#![a] #!x" fails at "x". Once a field has
// been read, "#" can only begin an outer attribute, so the "!" after it is the error. Fields need
// a comma between them, and one trailing comma is allowed but not two.
TEST(DeclarationErrors, BodyAndInnerAttributes) {
  const Rejection rows[] = {
      {"struct Foo(u32) { `#![allow(dead_code)] a: u8 @ 0 }", "Inner attributes are not supported right now"},
      {"struct Foo(u32) { `#![a] #![b] }", "Inner attributes are not supported right now"},
      {"struct Foo(u32) {\n    `//! Inner documentation.\n    a: u8 @ 0,\n}",
       "Inner attributes are not supported right now"},
      {"struct Foo(u32) { #![a] #!`x }", "expected square brackets"},
      {"struct Foo(u32) { a: u8 @ 0, #`![a] b: u8 @ 1 }", "expected square brackets"},
      {"struct Foo(u32) { a: u8 @ 0,`, }", "expected identifier"},
      {"struct Foo(u32) { `, }", "expected identifier"},
      {"struct Foo(u32) { a: u8 @ 0..2 `b: u8 @ 3 }", "expected `,`"},
      {"struct Foo(u32) { a: u8 @ 2; 4 `; }", "expected `,`"},
  };
  for (const Rejection& row : rows) expect_rejection(row);
}

// In these inputs the grammar is satisfied before the text ends, and the first unread token is the
// error. For "(u32, u8)" the storage type is "u32" and the comma is left over, which is why even a
// lone trailing comma in the storage is refused.
TEST(DeclarationErrors, LeftoversAfterASuccessfulParse) {
  const Rejection rows[] = {
      {"struct Foo(u32`, u8) {}", "unexpected token"},
      {"struct Foo(u32`,) {}", "unexpected token"},
      {"struct Foo(pub u32 `pub) {}", "unexpected token"},
      {"struct Foo(u32) {} `y", "unexpected token"},
      {"struct Foo(u32) {}`;", "unexpected token"},
      {"struct Foo(u32) {} `{}", "unexpected token"},
      // A leftover inside the storage wins over tokens after the body ...
      {"struct Foo(u32 `x) {} y", "unexpected token"},
      // ... and any error of the parse itself wins over both.
      {"struct Foo(u32 x) { a: u8 @ 0..2 `b: u8 @ 3 } y", "expected `,`"},
      {"struct Foo(u32 x)`;", "Empty structs are not supported"},
  };
  for (const Rejection& row : rows) expect_rejection(row);
}

// Cuts a field short or breaks it at each step: name, colon, type, then "@". At the closing brace
// a missing name or type gets the "unexpected end of input" prefix, but a missing ":" or "@" does
// not, so the expected messages differ on purpose.
TEST(FieldErrors, NameColonTypeAndAt) {
  const Rejection rows[] = {
      {"struct S(u32) { `: u8 @ 0 }", "expected identifier"},
      {"struct S(u32) { `type: u8 @ 0 }", "expected identifier"},
      {"struct S(u32) { pub `}", "unexpected end of input, expected identifier"},
      {"struct S(u32) { #[doc = \"x\"] `}", "unexpected end of input, expected identifier"},
      {"struct S(u32) { a `u8 @ 0 }", "expected `:`"},
      {"struct S(u32) { a `}", "expected `:`"},
      {"struct S(u32) { a`; u8 @ 0 }", "expected `:`"},
      {"struct S(u32) { a: `@ 0 }",
       "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, `<`, square brackets, `*`, "
       "`&`, `!`, `impl`, `_`, lifetime"},
      {"struct S(u32) { a: `}",
       "unexpected end of input, expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, "
       "`<`, square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime"},
      {"struct S(u32) { a: u8 `0..4 }", "expected `@`"},
      {"struct S(u32) { a: u8 `}", "expected `@`"},
      {"struct S(u32) { a: u8 [] `}", "expected `@`"},
  };
  for (const Rejection& row : rows) expect_rejection(row);
}

// After a single literal the parser still has four ways to go on, so a wrong token there lists all
// four. Once a range is complete only a comma can follow, and the message shrinks to that: "0 4"
// lists the choices, "0..=3 4" asks for a comma. A leading ".." is already a full span, so "..=3"
// fails at the "=". A minus without a number is reported at the minus.
TEST(FieldErrors, BitSpan) {
  constexpr std::string_view one_of = "expected one of: `..=`, `..`, `;`, `,`";
  const Rejection rows[] = {
      {"struct S(u32) { a: u8 @ `}", "unexpected end of input, expected literal"},
      {"struct S(u32) { a: u8 @ `, }", "expected literal"},
      {"struct S(u32) { a: u8 @ `x }", "expected literal"},
      {"struct S(u32) { a: u8 @ `-x }", "expected literal"},
      {"struct S(u32) { a: u8 @ `(3) }", "expected literal"},
      {"struct S(u32) { a: u8 @ 0.. `}", "unexpected end of input, expected literal"},
      {"struct S(u32) { a: u8 @ 0..`, b: u8 @ 1 }", "expected literal"},
      {"struct S(u32) { a: u8 @ 0..= `}", "unexpected end of input, expected literal"},
      {"struct S(u32) { a: u8 @ 0; `n }", "expected literal"},
      {"struct S(u32) { a: u8 @ 0 `4 }", one_of},
      {"struct S(u32) { a: u8 @ 0 `b: u8 @ 1 }", one_of},
      {"struct S(u32) { a: u8 @ 0 `(1) }", one_of},
      {"struct S(u32) { a: u8 @ 0 `= 3 }", one_of},
      {"struct S(u32) { a: u8 @ 0 `. 3 }", one_of},
      {"struct S(u32) { a: u8 @ 0..`. 3 }", "expected literal"},
      {"struct S(u32) { a: u8 @ ..`=3 }", "expected `,`"},
      {"struct S(u32) { a: u8 @ .. `4 }", "expected `,`"},
      {"struct S(u32) { a: u8 @ 0..=3 `4 }", "expected `,`"},
  };
  for (const Rejection& row : rows) expect_rejection(row);
}

// An option that gives a conversion needs its direction to be still unset, and one for both
// directions needs both unset. After "read_only" the set side is taken, so "set u8" conflicts. The
// check comes before the type is read: "get u8, get" is a conflict and not a missing type. The
// opposite order, "set u8, read_only", is accepted, as the FieldOptions test shows.
TEST(FieldOptionErrors, ConflictsAndDuplicates) {
  constexpr std::string_view conflict = "Conflicting conversion type definitions";
  constexpr std::string_view ro_wo = "Conflicting read_only and write_only specifiers";
  const Rejection rows[] = {
      {"struct S(u32) { a: u8 [read_only, `set u8] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [write_only, `get u8] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [read_only, `u8] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [read_only, `try_both u8] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [wo, `try u8] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [ro, `unsafe u8] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [get u8, `get] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [get u8, `get 5] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [get u8, `u16] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [get u8, `::core::num::NonZeroU8] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [try_get u8, `try_get u8] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [set u8, `try_set u8] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [set u8, `try_both u8] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [try u8, `unsafe u8] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [unsafe_get u8, `unsafe_both u8] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [unsafe_set u8, `unsafe_set u8] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [u8, `unsafe_get u16] @ 0 }", conflict},
      {"struct S(u32) { a: u8 [read_only, `ro] @ 0 }", "Duplicate read_only specifiers"},
      {"struct S(u32) { a: u8 [ro, `read_only] @ 0 }", "Duplicate read_only specifiers"},
      {"struct S(u32) { a: u8 [wo, `write_only] @ 0 }", "Duplicate write_only specifiers"},
      {"struct S(u32) { a: u8 [write_only, `wo] @ 0 }", "Duplicate write_only specifiers"},
      {"struct S(u32) { a: u8 [read_only, `write_only] @ 0 }", ro_wo},
      {"struct S(u32) { a: u8 [wo, `ro] @ 0 }", ro_wo},
      {"struct S(u32) { a: u8 [get u8, write_only, `read_only] @ 0 }", ro_wo},
  };
  for (const Rejection& row : rows) expect_rejection(row);
}

// Text that is not an option keyword is read as a type, so a stray comma or number gets the list
// of tokens that can start a type. After a complete option only a comma or the end of the brackets
// may follow. One trailing comma is fine, but a comma with nothing before it is not.
TEST(FieldOptionErrors, SeparatorsAndMissingTypes) {
  constexpr std::string_view no_type =
      "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, `<`, square brackets, `*`, "
      "`&`, `!`, `impl`, `_`, lifetime";
  // A named string, since the rows hold only views of their messages. It has to outlive the loop
  // below; a temporary in a row would leave its view dangling.
  const std::string at_end = "unexpected end of input, " + std::string(no_type);
  const Rejection rows[] = {
      {"struct S(u32) { a: u8 [`,] @ 0 }", no_type},
      {"struct S(u32) { a: u8 [get u8,`, set u8] @ 0 }", no_type},
      {"struct S(u32) { a: u8 [get u8, `5] @ 0 }", no_type},
      {"struct S(u32) { a: u8 [`{u8}] @ 0 }", no_type},
      {"struct S(u32) { a: u8 [`struct] @ 0 }", no_type},
      {"struct S(u32) { a: u8 [get `,] @ 0 }", no_type},
      {"struct S(u32) { a: u8 [get`] @ 0 }", at_end},
      {"struct S(u32) { a: u8 [get u8, set`] @ 0 }", at_end},
      {"struct S(u32) { a: u8 [try`] @ 0 }", at_end},
      {"struct S(u32) { a: u8 [unsafe_both`] @ 0 }", at_end},
      {"struct S(u32) { a: u8 [get u16 `set u32] @ 0 }", "expected comma between field options"},
      {"struct S(u32) { a: u8 [read_only `get u8] @ 0 }", "expected comma between field options"},
      {"struct S(u32) { a: u8 [u8 `u16] @ 0 }", "expected comma between field options"},
      {"struct S(u32) { a: u8 [get u8 `{x}] @ 0 }", "expected comma between field options"},
      {"struct S(u32) { a: u8 [ro`; wo] @ 0 }", "expected comma between field options"},
  };
  for (const Rejection& row : rows) expect_rejection(row);
}

// ---------------------------------------------------------------------------
// Accepted declarations

Struct parse_ok(std::string_view source) {
  // The token map dies with this function and only the Struct is returned, so callers can check
  // text but not positions. Tests that check positions do their own lexing and keep the Lexed
  // alive.
  Lexed lexed = lex_ok(source);
  syntax::Result<Struct> result = parse_declaration(lexed.tokens);
  if (!result) {
    // The fatal assertions of gtest work only in functions that return void, so this records a
    // plain failure and hands back an empty Struct. Callers must check a size before they index
    // into it.
    ADD_FAILURE() << source << "\n  rejected: " << result.error().message << " at "
                  << where(lexed.map, result.error().start);
    return Struct{};
  }
  return result.take();
}

// One fixed place per option, with "-" for one that is absent, so the order in the source does not
// matter: "DerefRaw, Debug" gives "D--R".
std::string flags(const Derives& d) {
  return std::string(d.debug ? "D" : "-") + (d.from_raw ? "F" : "-") + (d.into_raw ? "I" : "-") +
         (d.deref_raw ? "R" : "-");
}

TEST(Declaration, HeadStorageOptionsAndWhereClause) {
  struct Row {
    std::string_view source;
    std::string_view vis, ident, storage_vis, storage_ty;
    std::string_view derives;  // D F I R for debug, from_raw, into_raw, deref_raw
    // Lifetimes, types and constants all count: "<'a, T: Copy = u8, const N: usize>" has 3.
    std::size_t generic_params;
    std::string_view where;    // "-" when there is no where clause
    std::size_t fields;
  };
  // The rows pin what the head tolerates: a colon with no options, a repeated option, a trailing
  // comma, and a where clause without predicates. Option words are not reserved either, so a
  // struct may be called "Debug" and fields may be called "get", "ro" or "set".
  const Row rows[] = {
      {"struct Foo(u32) {}", "", "Foo", "", "u32", "----", 0, "-", 0},
      {"struct Foo(u32): {}", "", "Foo", "", "u32", "----", 0, "-", 0},
      {"struct Foo(u32): Debug, Debug, {}", "", "Foo", "", "u32", "D---", 0, "-", 0},
      {"struct Foo(u32): DerefRaw, Debug {}", "", "Foo", "", "u32", "D--R", 0, "-", 0},
      {"struct Foo(u32): IntoRaw, FromRaw {}", "", "Foo", "", "u32", "-FI-", 0, "-", 0},
      {"struct Foo(u32): FromRaw, IntoRaw, DerefRaw, Debug, {}", "", "Foo", "", "u32", "DFIR", 0, "-", 0},
      {"pub struct Foo(pub u32) {}", "pub", "Foo", "pub", "u32", "----", 0, "-", 0},
      {"pub(crate) struct Foo(pub(super) [u8; 4]) {}", "pub ( crate )", "Foo", "pub ( super )", "[ u8 ; 4 ]",
       "----", 0, "-", 0},
      {"struct Foo(pub (u8, u16)) {}", "", "Foo", "pub", "( u8 , u16 )", "----", 0, "-", 0},
      {"struct r#Foo(u32) {}", "", "r#Foo", "", "u32", "----", 0, "-", 0},
      {"struct Debug(u32): Debug {}", "", "Debug", "", "u32", "D---", 0, "-", 0},
      {"struct Foo<T>(T): Debug where T: Copy {}", "", "Foo", "", "T", "D---", 1, "where T : Copy", 0},
      {"struct Foo(u32) where {}", "", "Foo", "", "u32", "----", 0, "where", 0},
      {"struct Foo<'a, T: Copy = u8, const N: usize>(&'a [T; N]) {}", "", "Foo", "", "& ' a [ T ; N ]", "----", 3,
       "-", 0},
      {"struct Foo(u32) { a: u8 @ 0, b: u16 @ 1..3, }", "", "Foo", "", "u32", "----", 0, "-", 2},
      {"struct Foo(u32) { get: u8 @ 0, ro: u8 @ 1, set: u8 @ 2 }", "", "Foo", "", "u32", "----", 0, "-", 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    Struct s = parse_ok(row.source);
    EXPECT_EQ(render(s.vis.tokens), row.vis);
    EXPECT_EQ(s.ident.text, row.ident);
    EXPECT_EQ(render(s.storage_vis.tokens), row.storage_vis);
    EXPECT_EQ(render(s.storage_ty.tokens), row.storage_ty);
    EXPECT_EQ(flags(s.derives), row.derives);
    EXPECT_EQ(s.generics.params.size(), row.generic_params);
    // This string hides the function where() for the rest of the loop body. The value "-" keeps a
    // missing clause apart from an empty one, which prints as "where".
    std::string where = "-";
    if (s.where_clause) {
      TokenStream printed;
      printed.append(s.where_clause->where_token);
      for (std::size_t i = 0; i < s.where_clause->predicates.size(); ++i) {
        printed.append(s.where_clause->predicates[i].tokens);
        // The last predicate may have no comma after it, so there can be one comma fewer than
        // predicates. For "where T: Copy" there are none.
        if (i < s.where_clause->commas.size()) printed.append(s.where_clause->commas[i]);
      }
      where = render(printed);
    }
    EXPECT_EQ(where, row.where);
    EXPECT_EQ(s.fields.size(), row.fields);
  }
}

// The clause is kept on the Struct, next to the generics and not inside them. Code that prints the
// generics therefore gets just "< T : Copy >" and has to print the clause itself where it belongs.
TEST(Declaration, GenericsNeverHoldTheWhereClause) {
  Struct s = parse_ok("struct Foo<T: Copy>(T) where T: Default {}");
  TokenStream printed;
  syntax::to_tokens(s.generics, printed);
  EXPECT_EQ(render(printed), "< T : Copy >");
  ASSERT_TRUE(s.where_clause.has_value());
  ASSERT_EQ(s.where_clause->predicates.size(), 1u);
  EXPECT_EQ(render(s.where_clause->predicates[0].tokens), "T : Default");
}

TEST(Declaration, AttributesAndFieldsKeepTheirOrderAndSpans) {
  Lexed lexed = lex_ok(
      "/// A register.\n"
      "#[derive(Clone, Copy)]\n"
      "pub struct Reg(u32) {\n"
      "    /// The low byte.\n"
      "    #[cfg(all())]\n"
      "    pub(crate) low: u8 @ 0..8,\n"
      "    r#type: bool @ 8,\n"
      "}\n");
  syntax::Result<Struct> result = parse_declaration(lexed.tokens);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const Struct& s = *result;
  ASSERT_EQ(s.attrs.size(), 2u);
  // A doc comment is stored as an attribute, and its first token points at the start of the
  // comment, although no "#" is written there.
  EXPECT_EQ(where(lexed.map, s.attrs[0].tokens[0].span), "1:1");
  EXPECT_EQ(render(s.attrs[1].tokens), "# [ derive ( Clone , Copy ) ]");
  EXPECT_EQ(where(lexed.map, s.ident.span), "3:12");
  ASSERT_EQ(s.fields.size(), 2u);
  const Field& low = s.fields[0];
  ASSERT_EQ(low.attrs.size(), 2u);
  EXPECT_EQ(where(lexed.map, low.attrs[0].tokens[0].span), "4:5");
  EXPECT_EQ(render(low.attrs[1].tokens), "# [ cfg ( all () ) ]");
  EXPECT_EQ(render(low.vis.tokens), "pub ( crate )");
  EXPECT_EQ(low.ident.text, "low");
  EXPECT_EQ(where(lexed.map, low.ident.span), "6:16");
  // The type and each bound keep their own places in the line: "u8" at column 21, "0" at 26 and
  // "8" at 29, after the two dots.
  EXPECT_EQ(where(lexed.map, low.ty.span()), "6:21");
  ASSERT_EQ(low.bits.bounds.size(), 2u);
  EXPECT_EQ(where(lexed.map, low.bits.bounds[0].span), "6:26");
  EXPECT_EQ(where(lexed.map, low.bits.bounds[1].span), "6:29");
  const Field& type = s.fields[1];
  EXPECT_TRUE(type.attrs.empty());
  // A field without a visibility has an empty token stream here, not a missing value.
  EXPECT_TRUE(type.vis.is_empty());
  // The raw prefix stays part of the name. Without it, "type" is a keyword and is refused as a
  // field name.
  EXPECT_EQ(type.ident.text, "r#type");
  EXPECT_EQ(render(type.ty.tokens), "bool");
}

// One field in a minimal declaration, and the field's kinds and bits.
struct FieldRow {
  std::string_view field;
  std::string_view facts;
};

// Wraps the field in a struct with "u32" storage, parses it and compares one line of facts, so a
// failing row shows both accessors and the bits together.
void expect_field(const FieldRow& row) {
  std::string source = "struct S(u32) { " + std::string(row.field) + " }";
  SCOPED_TRACE(source);
  Struct s = parse_ok(source);
  // Has to be fatal: after a rejected source parse_ok returns an empty Struct, and fields[0] below
  // would read past the end.
  ASSERT_EQ(s.fields.size(), 1u);
  EXPECT_EQ(render(s.fields[0]), row.facts);
}

// The parser settles only the form of the span and does not judge the literals. Floats, strings,
// characters, booleans and a reversed range like "9..3" all pass and keep their spelling, suffixes
// included.
TEST(Field, BitSpanForms) {
  const FieldRow rows[] = {
      {"a: u8 @ 3", "get=Default set=Default bits=Single(3)"},
      {"a: u8 @ 3,", "get=Default set=Default bits=Single(3)"},
      {"a: u8 @ 0..4", "get=Default set=Default bits=Range(0, 4)"},
      {"a: u8 @ 0..=3", "get=Default set=Default bits=RangeInclusive(0, 3)"},
      {"a: u8 @ 0 ..= 3", "get=Default set=Default bits=RangeInclusive(0, 3)"},
      {"a: u8 @ 2; 4", "get=Default set=Default bits=OffsetAndLength(2, 4)"},
      {"a: u8 @ ..", "get=Default set=Default bits=RangeFull()"},
      {"a: u8 @ ..,", "get=Default set=Default bits=RangeFull()"},
      {"a: u8 @ -1..true", "get=Default set=Default bits=Range(- 1, true)"},
      {"a: u8 @ 'x'; 'y'", "get=Default set=Default bits=OffsetAndLength('x', 'y')"},
      {"a: u8 @ 1.5", "get=Default set=Default bits=Single(1.5)"},
      {"a: u8 @ 2u32..5u32", "get=Default set=Default bits=Range(2u32, 5u32)"},
      {"a: u8 @ \"0\"..=b'7'", "get=Default set=Default bits=RangeInclusive(\"0\", b'7')"},
      {"a: u8 @ false", "get=Default set=Default bits=Single(false)"},
      {"a: u8 @ 0x1F; -2.5e3", "get=Default set=Default bits=OffsetAndLength(0x1F, - 2.5e3)"},
      {"a: u8 @ 9..3", "get=Default set=Default bits=Range(9, 3)"},
  };
  for (const FieldRow& row : rows) expect_field(row);
}

// The plain "try" and "unsafe" options affect reading only: "try u8" gives TryConv for get but
// Conv for set, while the "_both" forms mark both sides. Keywords are matched before types, so
// "get::Foo" is the option "get" with the type "::Foo", and "unsafe fn()" leaves "fn()" as the
// type. A later "read_only" or "write_only" replaces a conversion already given for the side it
// disables, so "set u8, read_only" ends with set=Disabled.
TEST(Field, FieldOptions) {
  const FieldRow rows[] = {
      {"a: u8 [] @ 0", "get=Default set=Default bits=Single(0)"},
      {"a: u8 [read_only] @ 0", "get=Default set=Disabled bits=Single(0)"},
      {"a: u8 [ro] @ 0", "get=Default set=Disabled bits=Single(0)"},
      {"a: u8 [write_only] @ 0", "get=Disabled set=Default bits=Single(0)"},
      {"a: u8 [wo] @ 0", "get=Disabled set=Default bits=Single(0)"},
      {"a: u8 [get u16,] @ 0", "get=Conv(u16) set=Default bits=Single(0)"},
      {"a: u8 [set u16] @ 0", "get=Default set=Conv(u16) bits=Single(0)"},
      {"a: u8 [try_get u8, try_set u16] @ 0", "get=TryConv(u8) set=TryConv(u16) bits=Single(0)"},
      {"a: u8 [try_both u8] @ 0", "get=TryConv(u8) set=TryConv(u8) bits=Single(0)"},
      {"a: u8 [try u8] @ 0", "get=TryConv(u8) set=Conv(u8) bits=Single(0)"},
      {"a: u8 [unsafe_get u8, unsafe_set u16] @ 0", "get=UnsafeConv(u8) set=UnsafeConv(u16) bits=Single(0)"},
      {"a: u8 [unsafe_both u8] @ 0", "get=UnsafeConv(u8) set=UnsafeConv(u8) bits=Single(0)"},
      {"a: u8 [unsafe u8] @ 0", "get=UnsafeConv(u8) set=Conv(u8) bits=Single(0)"},
      {"a: u8 [u16] @ 0", "get=Conv(u16) set=Conv(u16) bits=Single(0)"},
      {"a: u8 [Option<u8>] @ 0", "get=Conv(Option < u8 >) set=Conv(Option < u8 >) bits=Single(0)"},
      {"a: u8 [readonly] @ 0", "get=Conv(readonly) set=Conv(readonly) bits=Single(0)"},
      {"a: u8 [Get] @ 0", "get=Conv(Get) set=Conv(Get) bits=Single(0)"},
      {"a: u8 [r#get] @ 0", "get=Conv(r#get) set=Conv(r#get) bits=Single(0)"},
      {"a: u8 [get::Foo] @ 0", "get=Conv(: : Foo) set=Default bits=Single(0)"},
      {"a: u8 [unsafe fn()] @ 0", "get=UnsafeConv(fn ()) set=Conv(fn ()) bits=Single(0)"},
      {"a: u8 [set u8, read_only] @ 0", "get=Default set=Disabled bits=Single(0)"},
      {"a: u8 [get u8, write_only] @ 0", "get=Disabled set=Default bits=Single(0)"},
      {"a: u8 [read_only, get u8] @ 0", "get=Conv(u8) set=Disabled bits=Single(0)"},
      {"a: u8 [write_only, set u8] @ 0", "get=Disabled set=Conv(u8) bits=Single(0)"},
      {"a: u8 [u8, read_only] @ 0", "get=Conv(u8) set=Disabled bits=Single(0)"},
      {"a: u8 [try_both u8, wo] @ 0", "get=Disabled set=TryConv(u8) bits=Single(0)"},
      {"a: u8 [ro, try_get u16] @ 0..=7", "get=TryConv(u16) set=Disabled bits=RangeInclusive(0, 7)"},
  };
  for (const FieldRow& row : rows) expect_field(row);
}

TEST(Field, OneOptionForBothDirectionsGivesEachItsOwnTypeWithTheSameSpans) {
  Lexed lexed = lex_ok("struct S(u32) { a: u8 [try_both Wrapper<u8>] @ 0 }");
  syntax::Result<Struct> result = parse_declaration(lexed.tokens);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const Field& field = result->fields[0];
  // Both types are optional, so this must hold before either is dereferenced below.
  ASSERT_TRUE(field.get_kind.ty && field.set_kind.ty);
  const TokenStream& get = field.get_kind.ty->tokens;
  const TokenStream& set = field.set_kind.ty->tokens;
  EXPECT_EQ(syntax::first_difference(get, set), "");
  // Equal sizes are needed before the loop, which indexes both streams by the length of the first.
  ASSERT_EQ(get.size(), set.size());
  for (std::size_t i = 0; i < get.size(); ++i) EXPECT_EQ(get[i].span, set[i].span);
  EXPECT_EQ(where(lexed.map, get[0].span), "1:33");
}

// Every top-level prefix of a rich declaration, and the declaration with any
// one body token removed, gives a Struct or one error at a token of the input
// or the call site: no crash, no error at a span that was never lexed.
TEST(Declaration, TruncatedAndDamagedInputsGiveOneWellPlacedError) {
  Lexed lexed = lex_ok(
      "#[a] pub struct S<'a, T: Copy>(pub(crate) &'a [T; 2]): Debug, IntoRaw where T: Default {"
      " #[b] pub x: u8 [try_get u16, ro] @ 0..=3, y: bool [wo] @ 4, z: i8 @ -1; 2, w: u8 @ .. }");
  // Accepts either outcome, since some damage still leaves a valid declaration. Only a rejection
  // is examined: its start must be the call site or a lexed position, and its message must not be
  // empty.
  auto check = [&](const TokenStream& input) {
    syntax::Result<Struct> result = parse_declaration(input);
    if (result) return;
    Span at = result.error().start;
    // The call site is tested first, so its location is never looked up in the map.
    EXPECT_TRUE(at == syntax::call_site || lexed.map.location(at).line == 1) << result.error().message;
    EXPECT_FALSE(result.error().message.empty());
  };
  const TokenStream& all = lexed.tokens;
  // The intact declaration must parse; otherwise the damaged ones could all fail early for the
  // same reason and test very little.
  ASSERT_TRUE(parse_declaration(all).ok());
  // Runs from the empty input to the whole declaration, both included. A group counts as one tree
  // here, so the cuts fall between groups and never inside them.
  for (std::size_t n = 0; n <= all.size(); ++n) {
    TokenStream prefix;
    for (std::size_t i = 0; i < n; ++i) prefix.push(all[i]);
    check(prefix);
  }
  const syntax::TokenTree& body = all[all.size() - 1];
  ASSERT_TRUE(body.is_group(syntax::Delimiter::Brace));
  // Drops one direct child of the body at a time. An option list in brackets is a single child, so
  // it disappears whole and its inner tokens are not damaged one by one.
  for (std::size_t skip = 0; skip < body.stream.size(); ++skip) {
    TokenStream damaged_body;
    for (std::size_t i = 0; i < body.stream.size(); ++i)
      if (i != skip) damaged_body.push(body.stream[i]);
    TokenStream damaged;
    // Copies all trees but the last, which is the body. Writing the bound as i + 1 avoids
    // subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < all.size(); ++i) damaged.push(all[i]);
    // The rebuilt group keeps the original spans, so an error at the end of the damaged body still
    // points at a real closing brace.
    damaged.push(syntax::TokenTree::group(syntax::Delimiter::Brace, damaged_body, body.span, body.open, body.close));
    check(damaged);
  }
}

// ---------------------------------------------------------------------------
// Custom keywords

template <class K>
void expect_keyword_rejects_group() {
  // The bracket group holds the word "get", yet even the keyword "get" must not match, because the
  // parser may not look inside a group. The error belongs at the opening bracket.
  Lexed lexed = lex_ok("[get]");
  syntax::Input input(lexed.tokens, syntax::call_site);
  syntax::Result<K> keyword = input.parse<K>();
  ASSERT_FALSE(keyword.ok());
  EXPECT_EQ(keyword.error().message, "expected `" + std::string(K::word()) + "`");
  EXPECT_EQ(where(lexed.map, keyword.error().start), "1:1");
  // Nothing was consumed, so a caller can try another alternative from the same token.
  EXPECT_EQ(input.mark(), 0u);
}

// Runs the check above once per keyword, in order. A fatal failure for one keyword leaves only its
// own call, and the others are still checked.
template <class... K>
void expect_keywords_reject_group() {
  (expect_keyword_rejects_group<K>(), ...);
}

TEST(CustomKeyword, EveryKeywordNamesItsWordWhenItFails) {
  // This list is kept by hand: a new keyword is not covered until it is added here.
  expect_keywords_reject_group<kw::get, kw::set, kw::try_get, kw::try_set, kw::try_both, kw::unsafe_get,
                               kw::unsafe_set, kw::unsafe_both, kw::read_only, kw::ro, kw::write_only, kw::wo,
                               kw::Debug, kw::FromRaw, kw::IntoRaw, kw::DerefRaw>();
}

TEST(CustomKeyword, MatchesExactlyOnePlainIdentifier) {
  struct Row {
    std::string_view source;
    bool matches;
  };
  // Only the first token counts, so "get::Foo" matches and leaves the rest unread. The raw,
  // capitalised, longer, lifetime and string forms are all different tokens or different words.
  const Row rows[] = {{"get", true}, {"get::Foo", true}, {"r#get", false}, {"Get", false},
                      {"gets", false}, {"'get", false},  {"\"get\"", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    Lexed lexed = lex_ok(row.source);
    syntax::Input input(lexed.tokens, syntax::call_site);
    syntax::Result<kw::get> keyword = input.parse<kw::get>();
    EXPECT_EQ(keyword.ok(), row.matches);
    if (keyword) {
      // A match moves the input by exactly one token, and the keyword keeps that token's span. A
      // failed match below leaves the input at 0.
      EXPECT_EQ(input.mark(), 1u);
      EXPECT_EQ(keyword->span, lexed.tokens[0].span);
    } else {
      EXPECT_EQ(input.mark(), 0u);
      EXPECT_EQ(keyword.error().message, "expected `get`");
      EXPECT_EQ(where(lexed.map, keyword.error().start), "1:1");
    }
  }
  // The case rule in the other direction: a lower-case word does not match a capitalised keyword.
  Lexed debug = lex_ok("debug");
  syntax::Input input(debug.tokens, syntax::call_site);
  EXPECT_FALSE(input.parse<kw::Debug>().ok());
}

TEST(CustomKeyword, AtTheEndOfABufferTheMessageGetsThePrefix) {
  Lexed lexed = lex_ok("[]");
  syntax::Input top(lexed.tokens, syntax::call_site);
  // Taking the group moves "top" past it. One source thus gives two kinds of end: the end inside
  // the brackets and the end of the whole input.
  syntax::Result<syntax::Input> group = top.parse_group(syntax::Delimiter::Bracket);
  ASSERT_TRUE(group.ok());
  syntax::Input inside = group.take();
  syntax::Result<kw::ro> in_group = inside.parse<kw::ro>();
  ASSERT_FALSE(in_group.ok());
  EXPECT_EQ(in_group.error().message, "unexpected end of input, expected `ro`");
  // Inside a group the end of input is reported at the closing bracket.
  EXPECT_EQ(where(lexed.map, in_group.error().start), where(lexed.map, lexed.tokens[0].close));
  syntax::Result<kw::FromRaw> at_top = top.parse<kw::FromRaw>();
  ASSERT_FALSE(at_top.ok());
  EXPECT_EQ(at_top.error().message, "unexpected end of input, expected `FromRaw`");
  // At the top level no token closes the input, so the error falls back to the span that was given
  // to the Input.
  EXPECT_EQ(at_top.error().start, syntax::call_site);
}

// ---------------------------------------------------------------------------
// Compile-error tokens

TEST(CompileError, AParseErrorBecomesThreeTokenTrees) {
  Lexed lexed = lex_ok("struct Foo(u32) {} y");
  // A rejected declaration does not surface as an error value here: the output is itself a token
  // stream of the form compile_error!{"message"}, placed where the parse failed.
  TokenStream out = bitfield(lexed.tokens);
  ASSERT_EQ(out.size(), 3u);
  // The trees are "struct", "Foo", "(u32)", "{}" and "y", so index 4 is the leftover token that
  // the error points at.
  Span y = lexed.tokens[4].span;
  EXPECT_TRUE(out[0].is_ident("compile_error"));
  EXPECT_EQ(out[0].span, y);
  EXPECT_TRUE(out[1].is_punct('!'));
  EXPECT_EQ(out[1].spacing, syntax::Spacing::Alone);
  EXPECT_EQ(out[1].span, y);
  ASSERT_TRUE(out[2].is_group(syntax::Delimiter::Brace));
  EXPECT_EQ(out[2].span, y);
  ASSERT_EQ(out[2].stream.size(), 1u);
  EXPECT_TRUE(out[2].stream[0].is_literal());
  // The text of a literal includes its quotes, hence the escaped ones in the expected string.
  EXPECT_EQ(out[2].stream[0].text, "\"unexpected token\"");
  EXPECT_EQ(out[2].stream[0].span, y);
}

TEST(CompileError, StartAndEndSpansAndAnEscapedMessage) {
  // The two spans are made up and differ from each other, so the test can tell which end of the
  // error each output token takes. With equal spans a swap would go unnoticed.
  syntax::Error error{"a \"quoted\" \\ word\n", Span{7}, Span{9}};
  TokenStream out = compile_error(error);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].span, Span{7});
  EXPECT_EQ(out[1].span, Span{7});
  // The name and the "!" carry the start of the error, while the braces and the message inside
  // them carry its end.
  EXPECT_EQ(out[2].span, Span{9});
  EXPECT_EQ(out[2].open, Span{9});
  EXPECT_EQ(out[2].close, Span{9});
  ASSERT_EQ(out[2].stream.size(), 1u);
  // The message becomes source text of a string literal: each quote and backslash gains a
  // backslash, and the newline turns into a backslash followed by "n".
  EXPECT_EQ(out[2].stream[0].text, "\"a \\\"quoted\\\" \\\\ word\\n\"");
  EXPECT_EQ(out[2].stream[0].span, Span{9});
}

}  // namespace
