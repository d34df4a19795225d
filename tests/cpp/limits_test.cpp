// Inputs at the limits of size and depth: many fields, deep types, deep
// groups, huge literals. Each one expands or fails with one compile error,
// and nothing overflows the stack or takes long.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib.hpp"
#include "syntax/lex.hpp"
#include "syntax/tokens.hpp"
#include "test_support.hpp"

using namespace syntax;

namespace {

constexpr std::size_t deep = 100000;
constexpr std::size_t mebibyte = 1 << 20;

std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// `open` n times, then `middle`, then `close` n times.
std::string nest(std::string_view open, std::string_view middle, std::string_view close, std::size_t n = deep) {
  return repeat(open, n) + std::string(middle) + repeat(close, n);
}

bool is_compile_error(const TokenStream& out) { return !out.empty() && out[0].is_ident("compile_error"); }

std::string message_of(const TokenStream& out) {
  return is_compile_error(out) && out.size() == 3 && out[2].stream.size() == 1 ? out[2].stream[0].text : "";
}

// Lexes and expands; fails the test when the text does not lex.
TokenStream expand_text(const std::string& text) { return morvane::bitfield(lex_ok(text).tokens); }

// The output is a whole expansion, or exactly one compile error with a message.
void expect_expansion_or_one_error(const TokenStream& out) {
  ASSERT_FALSE(out.empty());
  if (is_compile_error(out)) {
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[1].is_punct('!'));
    ASSERT_TRUE(out[2].is_group(Delimiter::Brace));
    ASSERT_EQ(out[2].stream.size(), 1u);
    EXPECT_GT(out[2].stream[0].text.size(), 2u);  // a non-empty string literal
    return;
  }
  std::size_t impls = 0;
  for (const TokenTree& tree : out) {
    EXPECT_FALSE(tree.is_ident("compile_error"));
    if (tree.is_ident("impl")) ++impls;
  }
  EXPECT_GE(impls, 1u);
}

void expect_expansion(const TokenStream& out) {
  ASSERT_FALSE(is_compile_error(out)) << message_of(out);
  expect_expansion_or_one_error(out);
}

// The brace group of the first top-level `impl`: the accessors.
const TokenTree* inherent_impl_body(const TokenStream& out) {
  bool in_impl = false;
  for (const TokenTree& tree : out) {
    if (tree.is_ident("impl")) in_impl = true;
    if (in_impl && tree.is_group(Delimiter::Brace)) return &tree;
  }
  return nullptr;
}

std::size_t count_idents(const TokenStream& stream, std::string_view word) {
  std::size_t n = 0;
  for (const TokenTree& tree : stream) n += tree.is_ident(word) ? 1 : 0;
  return n;
}

bool has_ident(const TokenStream& stream, std::string_view word) { return count_idents(stream, word) != 0; }

// The length of the longest literal anywhere in the stream (iterative).
std::size_t longest_literal(const TokenStream& stream) {
  std::size_t longest = 0;
  for_each_tree(stream, [&](const TokenTree& tree) {
    if (tree.is_literal() && tree.text.size() > longest) longest = tree.text.size();
  });
  return longest;
}

}  // namespace

TEST(Limits, TenThousandFieldsExpandInOrder) {
  // Every span form and the common options, cycled over the fields.
  static const char* const forms[] = {
      ": u8 @ 0..4", ": bool @ 4", ": u8 [read_only] @ 5..=7", ": u16 [try_get u16] @ 8; 4", ": u64 @ ..",
      ": u8 [get u8, set u8] @ 1", ": u8 [write_only] @ 2..3", ": u8 [unsafe_both u8] @ 0..=1",
  };
  constexpr std::size_t fields = 10000;
  std::string text = "#[derive(Clone, Copy)] pub struct Big(pub u64): Debug, FromRaw, IntoRaw, DerefRaw {\n";
  for (std::size_t i = 0; i < fields; ++i) {
    text += "    pub f" + std::to_string(i) + forms[i % (sizeof forms / sizeof *forms)] + ",\n";
  }
  text += "}";

  TokenStream out = expand_text(text);
  expect_expansion(out);
  EXPECT_EQ(count_idents(out, "impl"), 5u);  // inherent impl and the four trait impls
  const TokenTree* body = inherent_impl_body(out);
  ASSERT_NE(body, nullptr);
  // Three accessors a field, one for read-only (form 2), two for write-only
  // (form 6), named after their field, in field order.
  std::vector<std::size_t> owners;
  const TokenStream& accessors = body->stream;
  for (std::size_t i = 0; i + 1 < accessors.size(); ++i) {
    if (!accessors[i].is_ident("fn")) continue;
    const std::string& name = accessors[i + 1].text;
    owners.push_back(std::stoul(name.substr(name.rfind('f') + 1)));
  }
  EXPECT_EQ(owners.size(), fields / 8 * (6 * 3 + 1 + 2));
  EXPECT_TRUE(std::is_sorted(owners.begin(), owners.end()));
  ASSERT_FALSE(owners.empty());
  EXPECT_EQ(owners.back(), fields - 1);
  for (const char* name : {"f0", "set_f0", "with_f0", "f9999", "with_f9999", "f9994", "set_f9998"}) {
    EXPECT_TRUE(has_ident(accessors, name)) << name;
  }
  for (const char* name : {"set_f9994", "with_f9994", "f9998"}) EXPECT_FALSE(has_ident(accessors, name)) << name;
}

// Named declarations, each of which expands or fails with one error.
using Declarations = std::vector<std::pair<const char*, std::string>>;

void expect_each_expands_or_fails_once(const Declarations& declarations) {
  for (const auto& [name, text] : declarations) {
    SCOPED_TRACE(name);
    expect_expansion_or_one_error(expand_text(text));
  }
}

// Deep types, by the way the type parser descends into them, as field types.
void expect_deep_types_handled(const Declarations& types) {
  Declarations declarations;
  for (const auto& [name, type] : types) declarations.emplace_back(name, "struct A(u32) { a: " + type + " @ 0 }");
  expect_each_expands_or_fails_once(declarations);
}

TEST(Limits, TypePrefixesNestedVeryDeep) {
  expect_deep_types_handled({
      {"references", repeat("&", deep) + "u8"},
      {"joint references", repeat("&&", deep / 2) + "u8"},
      {"raw pointers", repeat("*const ", deep) + "u8"},
      {"fn pointer returns", repeat("fn() -> ", deep) + "u8"},
  });
}

TEST(Limits, TypeArgumentsNestedVeryDeep) {
  expect_deep_types_handled({
      {"generic arguments", nest("Option<", "u8", ">")},
      {"generic arguments closed by `>>`", nest("Option<Option<", "u8", ">>", deep / 2)},
      {"bounds in generic arguments", nest("S<impl Tr<", "u8", ">>", deep / 2)},
      {"trait objects", repeat("Box<dyn Fn() -> ", deep) + "u8" + repeat(">", deep)},
      {"qualified paths", nest("<", "T", " as Tr>::A")},
  });
}

TEST(Limits, TypeGroupsNestedVeryDeep) {
  expect_deep_types_handled({
      {"slices", nest("[", "u8", "]")},
      {"tuples", nest("(", "u8", ",)")},
      {"fn pointer arguments", nest("fn(", "u8", ")")},
      {"array lengths", "[u8; " + nest("{", "1", "}") + "]"},
  });
}

TEST(Limits, StorageAndConversionTypesNestedVeryDeep) {
  const std::string type = nest("Option<", "u8", ">");
  for (const std::string& text : {
           "struct A(" + type + ") { a: u8 @ 0 }",
           "struct A(u32) { a: u8 [get " + type + "] @ 0 }",
           "struct A(u32) { a: u8 [" + type + "] @ 0 }",
       }) {
    expect_expansion_or_one_error(expand_text(text));
  }
}

TEST(Limits, GroupsNestedVeryDeepExpandOrFailWithOneError) {
  expect_each_expands_or_fails_once({
      {"in an attribute", "#[a" + nest("(", "", ")") + "] struct A(u32) { a: u8 @ 0 }"},
      {"in a field attribute", "struct A(u32) { #[a" + nest("[", "x", "]") + "] a: u8 @ 0 }"},
      {"as the body", "struct A(u32) " + nest("{", "", "}")},
      {"in the storage", "struct A" + nest("(", "u32", ")") + " {}"},
      {"as field options", "struct A(u32) { a: u8 " + nest("[", "", "]") + " @ 0 }"},
      {"as a bit span", "struct A(u32) { a: u8 @ " + nest("(", "0", ")") + " }"},
      {"after the body", "struct A(u32) {} " + nest("(", "", ")")},
      {"in the generics", "struct A<const N: usize = " + nest("{", "1", "}") + ">(u32) {}"},
      {"in a where clause", "struct A<T>(T) where T: Tr<" + nest("(", "", ")") + "> {}"},
      {"invalid at top level", nest("{", "", "}")},
  });
}

TEST(Limits, GroupsNestedVeryDeepInsideElements) {
  expect_each_expands_or_fails_once({
      {"an attribute value", "#[a = " + nest("(", "1", ")") + "] struct A(u32) { a: u8 @ 0 }"},
      {"parenthesized bounds in a where clause", "struct A<T>(T) where T: " + nest("(", "Copy", ")") + " {}"},
      {"parenthesized bounds of a parameter", "struct A<T: " + nest("(", "Copy", ")") + ">(T) {}"},
      {"an array length in parentheses", "struct A(u32) { a: [u8; " + nest("(", "1", ")") + "] @ 0 }"},
      {"a type macro's arguments", "struct A(u32) { a: m!" + nest("(", "", ")") + " @ 0 }"},
      {"a const generic argument", "struct A(u32) { a: S<" + nest("{", "1", "}") + "> @ 0 }"},
  });
}

TEST(Limits, DeepAttributeGroupIsCopiedIntoTheExpansion) {
  TokenStream out = expand_text("#[a" + nest("(", "x", ")") + "] struct A(u32) { a: u8 @ 0 }");
  expect_expansion(out);
  // The struct definition starts with the attribute, whole.
  ASSERT_GE(out.size(), 2u);
  const TokenStream* s = &out[1].stream;  // `[a (((...)))]`
  std::size_t depth = 0;
  while (s->size() >= 1 && (*s)[s->size() - 1].is_group()) {
    s = &(*s)[s->size() - 1].stream;
    ++depth;
  }
  EXPECT_EQ(depth, deep);
  ASSERT_EQ(s->size(), 1u);
  EXPECT_TRUE((*s)[0].is_ident("x"));
}

TEST(Limits, DeepGroupsLexPrintAndLexAgain) {
  for (const std::string& text : {nest("(", "x", ")"), nest("[{", "", "}]", deep / 2), nest("/*", "", "*/") + " x"}) {
    Lexed first = lex_ok(text);
    std::string printed = to_string(first.tokens);
    EXPECT_LT(printed.size(), 4 * text.size());  // indentation does not grow with depth
    EXPECT_EQ(first_difference(lex_ok(printed).tokens, first.tokens), "");
  }
}

TEST(Limits, UnbalancedDeepGroupsFailToLex) {
  for (const std::string& text : {repeat("(", deep), repeat(")", deep), nest("(", "", "]"), repeat("/*", deep)}) {
    SourceMap map;
    Result<TokenStream> tokens = lex(text, map);
    EXPECT_FALSE(tokens.ok());
    if (!tokens) {
      EXPECT_FALSE(tokens.error().message.empty());
    }
  }
}

TEST(Limits, MebibyteLiteralsAndNamesExpand) {
  const std::string letters = repeat("x", mebibyte);
  struct Case {
    const char* name;
    std::string text;
    std::size_t literal;  // the literal that must reach the expansion whole, 0 if none
  };
  const Case cases[] = {
      {"string bound", "struct A(u32) { a: u8 @ \"" + letters + "\" }", mebibyte + 2},
      {"raw string bound", "struct A(u32) { a: u8 @ r##\"" + letters + "\"## }", mebibyte + 7},
      {"byte string bounds", "struct A(u32) { a: u8 @ b\"" + letters + "\"..b\"x\" }", mebibyte + 3},
      {"integer bound", "struct A(u32) { a: u8 @ 0..1" + repeat("0", mebibyte) + " }", mebibyte + 1},
      {"suffixed integer bound", "struct A(u32) { a: u8 @ 1; 0" + repeat("_", mebibyte) + "u8 }", mebibyte + 3},
      {"float bound", "struct A(u32) { a: u8 @ 1." + repeat("5", mebibyte) + " }", mebibyte + 2},
      {"doc attribute", "#[doc = \"" + letters + "\"] struct A(u32) { a: u8 @ 0 }", mebibyte + 2},
      {"doc comment", "/// " + letters + "\nstruct A(u32) { a: u8 @ 0 }", 0},
      {"field name", "struct A(u32) { " + letters + ": u8 @ 0 }", 0},
      {"struct name", "struct " + letters + "(u32) { a: u8 @ 0 }", 0},
      {"block comment", "struct A(u32) { /*" + letters + "*/ a: u8 @ 0 }", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TokenStream out = expand_text(c.text);
    expect_expansion(out);
    if (c.literal != 0) {
      EXPECT_EQ(longest_literal(out), c.literal);
    }
  }
}

TEST(Limits, MebibyteInvalidLiteralsFailWithOneError) {
  const std::string letters = repeat("x", mebibyte);
  for (const std::string& text : {
           "struct A(u32) { a: u8 [\"" + letters + "\"] @ 0 }",     // no type
           "struct A(u32) { a: u8 @ 0 \"" + letters + "\" }",        // no separator
           "\"" + letters + "\" struct A(u32) {}",                   // not a declaration
           "struct A(u32) {} \"" + letters + "\"",                   // leftover
       }) {
    TokenStream out = expand_text(text);
    ASSERT_TRUE(is_compile_error(out));
    expect_expansion_or_one_error(out);
  }
}
