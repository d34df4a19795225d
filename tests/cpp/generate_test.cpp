// The expansion, token by token and span by span, for declarations that
// cover every template of the generator.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "generate.hpp"
#include "lib.hpp"
#include "parse.hpp"
#include "test_support.hpp"

namespace {

using syntax::Spacing;
using syntax::Span;
using syntax::TokenStream;
using syntax::TokenTree;

// Expected text lexes with every punctuation character joined to a
// punctuation character written directly after it. The expansion fixes its
// own spacing instead: `::`, `->`, `<<`, `>>`, `<=` and `&&` joined, every
// other punctuation alone (so `>>::` is `>` joint, `>` alone, `:` joint, `:`
// alone). This gives expected text that spacing; a pair written apart stays
// apart (a type's own `>` before the template's, as in `From<Wrap<T> >`),
// and a lifetime's quote stays joined to its name.
TokenStream with_fixed_spacing(const TokenStream& in) {
  // A pair that is not listed, such as `>=`, does not get joint spacing on its first character.
  // When the templates start to join another operator, it has to be added here too.
  static constexpr std::string_view pairs[] = {"::", "->", "<<", ">>", "<=", "&&"};
  TokenStream out;
  // True when the token before was the first half of a pair, so that this one cannot open another.
  // Without it, all but the last `>` in `>>>` would be joint, where only the first should be.
  bool closes_pair = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    TokenTree tree = in[i];
    bool joint = false;
    if (tree.is_group()) {
      // A group's contents are handled as a stream of their own, so no pair reaches across a
      // delimiter.
      tree.stream = with_fixed_spacing(tree.stream);
    } else if (tree.is_punct() && !tree.is_punct('\'')) {
      // The second half must have been written directly after the first and must itself be
      // punctuation. The bound check comes before in[i + 1] is read, because the last token has no
      // neighbour.
      if (!closes_pair && tree.spacing == Spacing::Joint && i + 1 < in.size() && in[i + 1].is_punct()) {
        // Braces with two characters select the initializer list constructor, which gives a string
        // of exactly those two characters. Parentheses would be read as a count and a fill
        // character.
        std::string pair{tree.punct_char(), in[i + 1].punct_char()};
        for (std::string_view p : pairs) joint = joint || pair == p;
      }
      // This also clears joint spacing that came from the text, for example on the second `>` of
      // `>>::`. A lifetime's quote does not get here and keeps its own.
      tree.spacing = joint ? Spacing::Joint : Spacing::Alone;
    }
    closes_pair = joint;
    // `tree` is a copy of the input token, so changing and moving it leaves `in` as it was.
    out.push(std::move(tree));
  }
  return out;
}

// Goes through the macro's entry point, parsing included. A declaration that does not parse yields
// the `compile_error!` tokens, which then show up as a difference from the expected text.
TokenStream expand_text(std::string_view declaration) { return morvane::bitfield(lex_ok(declaration).tokens); }

std::string expansion_difference(std::string_view declaration, std::string_view expected) {
  // Only the expected side is respaced. The expansion is compared with the spacing the generator
  // gave it, so the helper cannot hide a change there. An empty result means that the two agree.
  return difference(expand_text(declaration), with_fixed_spacing(tokens_of(expected)));
}

// ---------------------------------------------------------------------------
// Whole expansions: struct definition, inherent impl and the optional impls.

struct ExpansionCase {
  // Shown when the case fails, so it states the rule that the case covers.
  const char* name;
  const char* declaration;
  // Rust source that is lexed before the comparison: line breaks and indentation are free, but
  // every token counts, including the comma after the last parameter and the `-> ()` of the
  // setters.
  const char* expected;
};

// In the first case `size_of::<u16>() << 3` is 16 bits, so `2..5` passes the getter's three
// checks: 5 > 2, then 2 < 16 and 5 <= 16, then 5 - 2 = 3 <= 8 for `u8`. Options are a set: written
// as IntoRaw, Debug, DerefRaw, FromRaw, Debug they still give Debug, the two From impls and Deref,
// once each. The storage type may be any type, so `Wrap<T>` is repeated as written wherever `u8`
// would stand.
const ExpansionCase expansion_cases[] = {
    {"getter and setters of the documented example", "struct S(u16) { pub level: u8 @ 2..5 }", R"(
      struct S(u16);
      impl S {
        #[inline] #[allow(clippy::identity_op)] pub fn level(&self) -> u8 {
          ::morvane::__private::static_assertions::const_assert!(5 > 2);
          ::morvane::__private::static_assertions::const_assert!(2 < (::core::mem::size_of::<u16>() << 3) && 5 <= (::core::mem::size_of::<u16>() << 3));
          ::morvane::__private::static_assertions::const_assert!(5 - 2 <= (::core::mem::size_of::<u8>() << 3));
          let raw_result = <u16 as ::morvane::BitRange<u8>>::bit_range::<2, 5>(self.0);
          raw_result
        }
        #[inline] #[must_use] #[allow(clippy::identity_op)] pub fn with_level(self, value: u8,) -> Self {
          let raw_result = Self(<u16 as ::morvane::BitRange<u8>>::set_bit_range::<2, 5>(self.0, value));
          raw_result
        }
        #[inline] #[allow(clippy::identity_op)] pub fn set_level(&mut self, value: u8,) -> () {
          self.0 = <u16 as ::morvane::BitRange<u8>>::set_bit_range::<2, 5>(self.0, value);
        }
      }
    )"},
    {"no fields and no options", "struct Foo(u32) {}", "struct Foo(u32); impl Foo {}"},
    {"attributes and visibilities on the struct only",
     "#[derive(Clone)] /// Doc.\n #[repr(transparent)] pub(crate) struct Foo(pub u32) {}",
     "#[derive(Clone)] /// Doc.\n #[repr(transparent)] pub(crate) struct Foo(pub u32); impl Foo {}"},
    {"every impl in its fixed order, each once; write-only fields left out of Debug",
     "struct Foo(u8): IntoRaw, Debug, DerefRaw, FromRaw, Debug { a: bool [wo] @ 0, r#type: bool [ro] @ 1 }", R"(
      struct Foo(u8);
      impl Foo {
        #[inline] #[must_use] #[allow(clippy::identity_op)] fn with_a(self, value: bool,) -> Self {
          let raw_result = Self(<u8 as ::morvane::Bit>::set_bit::<0>(self.0, value,));
          raw_result
        }
        #[inline] #[allow(clippy::identity_op)] fn set_a(&mut self, value: bool,) -> () {
          self.0 = <u8 as ::morvane::Bit>::set_bit::<0>(self.0, value,);
        }
        #[inline] #[allow(clippy::identity_op)] fn r#type(&self) -> bool {
          ::morvane::__private::static_assertions::const_assert!(1 < (::core::mem::size_of::<u8>() << 3));
          let raw_result = <u8 as ::morvane::Bit>::bit::<1>(self.0);
          raw_result
        }
      }
      impl ::core::fmt::Debug for Foo {
        fn fmt(&self, f: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
          f.debug_struct(stringify!(Foo)).field("0", &self.0).field(stringify!(r#type), &self.r#type()).finish()
        }
      }
      impl ::core::convert::From<u8> for Foo {
        fn from(other: u8) -> Self { Self(other) }
      }
      impl ::core::convert::From<Foo> for u8 {
        fn from(other: Foo) -> Self { other.0 }
      }
      impl ::core::ops::Deref for Foo {
        type Target = u8;
        fn deref(&self) -> &u8 { &self.0 }
      }
    )"},
    {"Debug without a readable field shows the storage alone", "struct Foo(u8): Debug { a: u8 [wo] @ 0..2 }", R"(
      struct Foo(u8);
      impl Foo {
        #[inline] #[must_use] #[allow(clippy::identity_op)] fn with_a(self, value: u8,) -> Self {
          let raw_result = Self(<u8 as ::morvane::BitRange<u8>>::set_bit_range::<0, 2>(self.0, value));
          raw_result
        }
        #[inline] #[allow(clippy::identity_op)] fn set_a(&mut self, value: u8,) -> () {
          self.0 = <u8 as ::morvane::BitRange<u8>>::set_bit_range::<0, 2>(self.0, value);
        }
      }
      impl ::core::fmt::Debug for Foo {
        fn fmt(&self, f: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
          f.debug_struct(stringify!(Foo)).field("0", &self.0).finish()
        }
      }
    )"},
    {"generics with lifetimes first and the where clause in every header",
     "struct Foo<T: Copy = u8, 'a, const N: usize>(Wrap<T>): Debug, FromRaw, IntoRaw, DerefRaw where T: Default {}", R"(
      struct Foo<'a, T: Copy = u8, const N: usize>(Wrap<T>) where T: Default;
      impl<'a, T: Copy = u8, const N: usize> Foo where T: Default {}
      impl<'a, T: Copy = u8, const N: usize> ::core::fmt::Debug for Foo where T: Default {
        fn fmt(&self, f: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
          f.debug_struct(stringify!(Foo)).field("0", &self.0).finish()
        }
      }
      impl<'a, T: Copy = u8, const N: usize> ::core::convert::From<Wrap<T> > for Foo where T: Default {
        fn from(other: Wrap<T>) -> Self { Self(other) }
      }
      impl<'a, T: Copy = u8, const N: usize> ::core::convert::From<Foo> for Wrap<T> where T: Default {
        fn from(other: Foo) -> Self { other.0 }
      }
      impl<'a, T: Copy = u8, const N: usize> ::core::ops::Deref for Foo where T: Default {
        type Target = Wrap<T>;
        fn deref(&self) -> &Wrap<T> { &self.0 }
      }
    )"},
    {"a where clause without predicates prints as nothing", "struct Foo(u8): FromRaw where {}", R"(
      struct Foo(u8);
      impl Foo {}
      impl ::core::convert::From<u8> for Foo {
        fn from(other: u8) -> Self { Self(other) }
      }
    )"},
};

TEST(Expansion, MatchesTheTemplatesTokenByToken) {
  for (const ExpansionCase& c : expansion_cases) {
    // EXPECT lets the remaining cases run after a mismatch, and the name tells which row differed.
    EXPECT_EQ(expansion_difference(c.declaration, c.expected), "") << c.name;
  }
}

TEST(Expansion, ParseErrorGivesOnlyTheCompileError) {
  // The `@` is missing, so the parser stops at the `0` in column 25, where it wanted one.
  Lexed input = lex_ok("struct Foo(u32) { a: u8 0..4 }");
  TokenStream out = morvane::bitfield(input.tokens);
  EXPECT_EQ(difference(out, tokens_of(R"(compile_error! { "expected `@`" })")), "");
  // The three tokens are `compile_error`, `!` and the braced group. No struct is produced beside
  // them, and the count is asserted first because the lines below index the stream.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(where(input.map, out[0].span), "1:25");
  EXPECT_EQ(where(input.map, out[1].span), "1:25");
  EXPECT_EQ(where(input.map, out[2].span), "1:25");
  // The message inside the braces carries the same span as the tokens around it, so the whole
  // error points at the place where parsing stopped.
  EXPECT_EQ(where(input.map, out[2].stream[0].span), "1:25");
}

// ---------------------------------------------------------------------------
// One field's accessor stream, in a `u16` storage.

std::string accessor_difference(std::string_view field, std::string_view accessors) {
  // The struct has no attributes, visibility or options, so everything between the braces of the
  // `impl` comes from the one field list. Expected accessors must spell the storage as `u16`.
  std::string declaration = "struct S(u16) { " + std::string(field) + " }";
  std::string expected = "struct S(u16); impl S { " + std::string(accessors) + " }";
  return expansion_difference(declaration, expected);
}

// The getter of `x: u8 [ro] @ ...` for the bounds the Parts compute.
std::string range_getter(std::string_view start, std::string_view end) {
  // Copied into strings because the text below is joined with `+`, which does not take a
  // string_view next to a string.
  std::string s(start), e(end);
  // The checks come in a fixed order: the range is not empty, it lies inside the storage, and its
  // width fits the field type. The bounds are pasted as text, four times each, so an END such as
  // `{ 4 + 3 }` appears whole in every place and is never reduced to 7.
  return "#[inline] #[allow(clippy::identity_op)] fn x(&self) -> u8 {"
         "::morvane::__private::static_assertions::const_assert!(" + e + " > " + s + ");"
         "::morvane::__private::static_assertions::const_assert!(" + s + " < (::core::mem::size_of::<u16>() << 3) && " +
         e + " <= (::core::mem::size_of::<u16>() << 3));"
         "::morvane::__private::static_assertions::const_assert!(" + e + " - " + s +
         " <= (::core::mem::size_of::<u8>() << 3));"
         "let raw_result = <u16 as ::morvane::BitRange<u8>>::bit_range::<" + s + ", " + e + ">(self.0);"
         "raw_result }";
}

TEST(FieldAccessors, BoundsOfEveryRangeForm) {
  struct {
    // The part of the field after `@`, which is also the label of a failing case.
    const char* bits;
    // The first bit as it has to appear in the expansion: the written literal, or `0` when the
    // range has none.
    const char* start;
    // One past the last bit. `0..=7` gives `{ 7 + 1 }`, that is 8; `4; 3` is a start and a length
    // and gives `{ 4 + 3 }`, that is 7; `..` uses the width of the field type. Sums stand in
    // braces because Rust takes a const generic argument that is not a plain literal only as a
    // block.
    const char* end;
  } const cases[] = {
      {"2..5", "2", "5"},
      {"0..=7", "0", "{ 7 + 1 }"},
      {"4; 3", "4", "{ 4 + 3 }"},
      {"..", "0", "{ ::core::mem::size_of::<u8>() << 3 }"},
      {"0x4..0b1000", "0x4", "0b1000"},
      {"4usize..=1_0usize", "4usize", "{ 1_0usize + 1 }"},
      {"-1; 'a'", "-1", "{ -1 + 'a' }"},
      {"5..=3", "5", "{ 3 + 1 }"},
  };
  // The generator copies literals and does no arithmetic, so radix, underscores and suffixes
  // survive and even `-1; 'a'` expands. Judging the values is left to the Rust compiler: `5..=3`
  // becomes the check `{ 3 + 1 } > 5`, which is 4 > 5 and stops the build.
  for (const auto& c : cases) {
    // The field is read-only, so the getter is the whole accessor stream and the setters need not
    // be spelled out.
    std::string field = std::string("x: u8 [ro] @ ") + c.bits;
    EXPECT_EQ(accessor_difference(field, range_getter(c.start, c.end)), "") << c.bits;
  }
}

// The reads of `x: u8 @ 0..4`, shared by the conversion cases below.
#define READ_0_4                                                                                                   \
  "::morvane::__private::static_assertions::const_assert!(4 > 0);"                                                 \
  "::morvane::__private::static_assertions::const_assert!(0 < (::core::mem::size_of::<u16>() << 3) && 4 <= "        \
  "(::core::mem::size_of::<u16>() << 3));"                                                                         \
  "::morvane::__private::static_assertions::const_assert!(4 - 0 <= (::core::mem::size_of::<u8>() << 3));"         \
  "let raw_result = <u16 as ::morvane::BitRange<u8>>::bit_range::<0, 4>(self.0);"

// One field in a `u16` storage and the accessors it must produce, compared through
// accessor_difference.
struct AccessorCase {
  // The field as it stands between the struct's braces; a failure is labelled with this text.
  const char* field;
  // The contents of the `impl` block, in the order getter, `with_` setter, `set_` setter, with
  // those missing that the mode turns off.
  const char* accessors;
};

// The mode picks the conversion for each direction. A bare type uses From and Into, `unsafe_both`
// uses UnsafeFrom and UnsafeInto in an `unsafe` block, and `try_both` uses TryFrom and TryInto.
// Plain `try` and `unsafe` change the getter alone and leave Into in the setters, and `try_set
// Switch, get u8` gives the directions different types. READ_0_4 has to be a macro, since it is
// pasted between raw string pieces and only literals are joined that way.
const AccessorCase accessor_cases[] = {
    {"flag: bool @ 3", R"(
      #[inline] #[allow(clippy::identity_op)] fn flag(&self) -> bool {
        ::morvane::__private::static_assertions::const_assert!(3 < (::core::mem::size_of::<u16>() << 3));
        let raw_result = <u16 as ::morvane::Bit>::bit::<3>(self.0);
        raw_result
      }
      #[inline] #[must_use] #[allow(clippy::identity_op)] fn with_flag(self, value: bool,) -> Self {
        let raw_result = Self(<u16 as ::morvane::Bit>::set_bit::<3>(self.0, value,));
        raw_result
      }
      #[inline] #[allow(clippy::identity_op)] fn set_flag(&mut self, value: bool,) -> () {
        self.0 = <u16 as ::morvane::Bit>::set_bit::<3>(self.0, value,);
      }
    )"},
    {"x: u8 [Celsius] @ 0..4", R"(
      #[inline] #[allow(clippy::identity_op)] fn x(&self) -> Celsius {
        )" READ_0_4 R"(
        <Celsius as ::core::convert::From<u8>>::from(raw_result)
      }
      #[inline] #[must_use] #[allow(clippy::identity_op)] fn with_x(self, value: Celsius,) -> Self {
        let raw_result = Self(<u16 as ::morvane::BitRange<u8>>::set_bit_range::<0, 4>(self.0,
            <Celsius as ::core::convert::Into<u8>>::into(value)));
        raw_result
      }
      #[inline] #[allow(clippy::identity_op)] fn set_x(&mut self, value: Celsius,) -> () {
        self.0 = <u16 as ::morvane::BitRange<u8>>::set_bit_range::<0, 4>(self.0,
            <Celsius as ::core::convert::Into<u8>>::into(value));
      }
    )"},
    {"x: u8 [unsafe_both Nibble] @ 0..4", R"(
      #[inline] #[allow(clippy::identity_op)] fn x(&self) -> Nibble {
        )" READ_0_4 R"(
        unsafe { <Nibble as ::morvane::UnsafeFrom<u8>>::unsafe_from(raw_result,) }
      }
      #[inline] #[must_use] #[allow(clippy::identity_op)] fn with_x(self, value: Nibble,) -> Self {
        let raw_result = Self(<u16 as ::morvane::BitRange<u8>>::set_bit_range::<0, 4>(self.0,
            unsafe { <Nibble as ::morvane::UnsafeInto<u8>>::unsafe_into(value) }));
        raw_result
      }
      #[inline] #[allow(clippy::identity_op)] fn set_x(&mut self, value: Nibble,) -> () {
        self.0 = <u16 as ::morvane::BitRange<u8>>::set_bit_range::<0, 4>(self.0,
            unsafe { <Nibble as ::morvane::UnsafeInto<u8>>::unsafe_into(value) });
      }
    )"},
    {"x: u8 [try_both Mode] @ 0..4", R"(
      #[inline] #[allow(clippy::identity_op)]
      fn x(&self) -> Result<Mode, <Mode as ::core::convert::TryFrom<u8>>::Error,> {
        )" READ_0_4 R"(
        <Mode as ::core::convert::TryFrom<u8>>::try_from(raw_result)
      }
      #[inline] #[must_use] #[allow(clippy::identity_op)]
      fn with_x(self, value: Mode,) -> Result<Self, <Mode as ::core::convert::TryInto<u8>>::Error> {
        let raw_result = Self(<u16 as ::morvane::BitRange<u8>>::set_bit_range::<0, 4>(self.0,
            <Mode as ::core::convert::TryInto<u8>>::try_into(value)?));
        Ok(raw_result)
      }
      #[inline] #[allow(clippy::identity_op)]
      fn set_x(&mut self, value: Mode,) -> Result<(), <Mode as ::core::convert::TryInto<u8>>::Error> {
        self.0 = <u16 as ::morvane::BitRange<u8>>::set_bit_range::<0, 4>(self.0,
            <Mode as ::core::convert::TryInto<u8>>::try_into(value)?);
        Ok(())
      }
    )"},
    {"x: u8 [try Mode] @ 0..4", R"(
      #[inline] #[allow(clippy::identity_op)]
      fn x(&self) -> Result<Mode, <Mode as ::core::convert::TryFrom<u8>>::Error,> {
        )" READ_0_4 R"(
        <Mode as ::core::convert::TryFrom<u8>>::try_from(raw_result)
      }
      #[inline] #[must_use] #[allow(clippy::identity_op)] fn with_x(self, value: Mode,) -> Self {
        let raw_result = Self(<u16 as ::morvane::BitRange<u8>>::set_bit_range::<0, 4>(self.0,
            <Mode as ::core::convert::Into<u8>>::into(value)));
        raw_result
      }
      #[inline] #[allow(clippy::identity_op)] fn set_x(&mut self, value: Mode,) -> () {
        self.0 = <u16 as ::morvane::BitRange<u8>>::set_bit_range::<0, 4>(self.0,
            <Mode as ::core::convert::Into<u8>>::into(value));
      }
    )"},
    {"x: u8 [unsafe Nibble] @ 0..4", R"(
      #[inline] #[allow(clippy::identity_op)] fn x(&self) -> Nibble {
        )" READ_0_4 R"(
        unsafe { <Nibble as ::morvane::UnsafeFrom<u8>>::unsafe_from(raw_result,) }
      }
      #[inline] #[must_use] #[allow(clippy::identity_op)] fn with_x(self, value: Nibble,) -> Self {
        let raw_result = Self(<u16 as ::morvane::BitRange<u8>>::set_bit_range::<0, 4>(self.0,
            <Nibble as ::core::convert::Into<u8>>::into(value)));
        raw_result
      }
      #[inline] #[allow(clippy::identity_op)] fn set_x(&mut self, value: Nibble,) -> () {
        self.0 = <u16 as ::morvane::BitRange<u8>>::set_bit_range::<0, 4>(self.0,
            <Nibble as ::core::convert::Into<u8>>::into(value));
      }
    )"},
    {"flag: bool [try_set Switch, get u8] @ 3", R"(
      #[inline] #[allow(clippy::identity_op)] fn flag(&self) -> u8 {
        ::morvane::__private::static_assertions::const_assert!(3 < (::core::mem::size_of::<u16>() << 3));
        let raw_result = <u16 as ::morvane::Bit>::bit::<3>(self.0);
        <u8 as ::core::convert::From<bool>>::from(raw_result)
      }
      #[inline] #[must_use] #[allow(clippy::identity_op)]
      fn with_flag(self, value: Switch,) -> Result<Self, <Switch as ::core::convert::TryInto<bool>>::Error> {
        let raw_result = Self(<u16 as ::morvane::Bit>::set_bit::<3>(self.0,
            <Switch as ::core::convert::TryInto<bool>>::try_into(value)?,));
        Ok(raw_result)
      }
      #[inline] #[allow(clippy::identity_op)]
      fn set_flag(&mut self, value: Switch,) -> Result<(), <Switch as ::core::convert::TryInto<bool>>::Error> {
        self.0 = <u16 as ::morvane::Bit>::set_bit::<3>(self.0,
            <Switch as ::core::convert::TryInto<bool>>::try_into(value)?,);
        Ok(())
      }
    )"},
    {"r#type: u8 [write_only] @ 12..40", R"(
      #[inline] #[must_use] #[allow(clippy::identity_op)] fn with_type(self, value: u8,) -> Self {
        let raw_result = Self(<u16 as ::morvane::BitRange<u8>>::set_bit_range::<12, 40>(self.0, value));
        raw_result
      }
      #[inline] #[allow(clippy::identity_op)] fn set_type(&mut self, value: u8,) -> () {
        self.0 = <u16 as ::morvane::BitRange<u8>>::set_bit_range::<12, 40>(self.0, value);
      }
    )"},
    {"/// Doc.\n #[cfg(feature = \"x\")] pub(in crate::a) x: (u8) @ 0..4", R"(
      /// Doc.
      #[cfg(feature = "x")] #[inline] #[allow(clippy::identity_op)] pub(in crate::a) fn x(&self) -> (u8) {
        ::morvane::__private::static_assertions::const_assert!(4 > 0);
        ::morvane::__private::static_assertions::const_assert!(0 < (::core::mem::size_of::<u16>() << 3) && 4 <= (::core::mem::size_of::<u16>() << 3));
        ::morvane::__private::static_assertions::const_assert!(4 - 0 <= (::core::mem::size_of::<(u8)>() << 3));
        let raw_result = <u16 as ::morvane::BitRange<(u8)>>::bit_range::<0, 4>(self.0);
        raw_result
      }
      /// Doc.
      #[cfg(feature = "x")] #[inline] #[must_use] #[allow(clippy::identity_op)]
      pub(in crate::a) fn with_x(self, value: (u8),) -> Self {
        let raw_result = Self(<u16 as ::morvane::BitRange<(u8)>>::set_bit_range::<0, 4>(self.0, value));
        raw_result
      }
      /// Doc.
      #[cfg(feature = "x")] #[inline] #[allow(clippy::identity_op)]
      pub(in crate::a) fn set_x(&mut self, value: (u8),) -> () {
        self.0 = <u16 as ::morvane::BitRange<(u8)>>::set_bit_range::<0, 4>(self.0, value);
      }
    )"},
};

// Fallible setters return a Result and convert with `?` inside the argument list. A failed
// conversion therefore leaves the function before `self.0` is assigned, and the old value stays. A
// fallible getter has no `?`: it returns the Result of `try_from` as it is.
TEST(FieldAccessors, EachKindAndModeMatchesTheTemplates) {
  // A field's own attributes are repeated on each accessor, so a `#[cfg]` removes the getter and
  // the setters together. The storage and field types are copied as written, which is why `(u8)`
  // keeps its parentheses in the signatures and in the width check.
  for (const AccessorCase& c : accessor_cases) {
    EXPECT_EQ(accessor_difference(c.field, c.accessors), "") << c.field;
  }
}

// The accessors are grouped by field and not by kind: the two setters of `a` come before the
// getter of `b`. An expansion that put all getters first would fail here.
TEST(FieldAccessors, FieldsKeepTheirDeclarationOrder) {
  // Each field has one direction turned off, so `a` contributes two methods and `b` and `c` one
  // each.
  EXPECT_EQ(accessor_difference("a: bool [wo] @ 0, b: bool [ro] @ 1, c: bool [ro] @ 2", R"(
      #[inline] #[must_use] #[allow(clippy::identity_op)] fn with_a(self, value: bool,) -> Self {
        let raw_result = Self(<u16 as ::morvane::Bit>::set_bit::<0>(self.0, value,));
        raw_result
      }
      #[inline] #[allow(clippy::identity_op)] fn set_a(&mut self, value: bool,) -> () {
        self.0 = <u16 as ::morvane::Bit>::set_bit::<0>(self.0, value,);
      }
      #[inline] #[allow(clippy::identity_op)] fn b(&self) -> bool {
        ::morvane::__private::static_assertions::const_assert!(1 < (::core::mem::size_of::<u16>() << 3));
        let raw_result = <u16 as ::morvane::Bit>::bit::<1>(self.0);
        raw_result
      }
      #[inline] #[allow(clippy::identity_op)] fn c(&self) -> bool {
        ::morvane::__private::static_assertions::const_assert!(2 < (::core::mem::size_of::<u16>() << 3));
        let raw_result = <u16 as ::morvane::Bit>::bit::<2>(self.0);
        raw_result
      }
    )"),
            "");
}

// The field is put together by hand and passed straight to field_accessors, so the result depends
// on the two kinds and not on what the declaration parser allows.
TEST(FieldAccessors, BothDirectionsDisabledGiveNothing) {
  Lexed storage = lex_ok("u16");
  morvane::Field field;
  field.ident = TokenTree::ident("x", Span{1});
  field.get_kind.tag = morvane::AccessorKind::Disabled;
  field.set_kind.tag = morvane::AccessorKind::Disabled;
  // No stray attributes or visibility may remain: with both directions off, the stream holds no
  // token at all.
  EXPECT_TRUE(morvane::field_accessors(syntax::Type{storage.tokens}, field).empty());
}

// ---------------------------------------------------------------------------
// Spans. The rendering writes every token with a mark before each run of
// tokens of one kind of span: [N] the field's name, [I] any other input
// token, [C] the call site (where a rendering starts).

void render(const TokenStream& stream, Span name, char& kind, std::string& out) {
  // Writes a mark only when the kind changes. `kind` belongs to the caller and is shared through
  // the recursion, so a run goes on across the edges of groups instead of being marked again
  // inside each one.
  auto mark = [&](Span span) {
    // The call site is tested first, then the field's name; whatever is left counts as input. A
    // token therefore gets exactly one letter.
    char k = span == syntax::call_site ? 'C' : span == name ? 'N' : 'I';
    if (k != kind) out += std::string("[") + k + "] ";
    kind = k;
  };
  for (const TokenTree& tree : stream) {
    if (tree.is_group()) {
      // Indexed by the numeric value of the delimiter, so the rows must follow the order of that
      // enumeration: parentheses, braces, brackets, none. Invisible groups print no characters,
      // but their spans are still marked.
      static constexpr const char* delimiters[][2] = {{"(", ")"}, {"{", "}"}, {"[", "]"}, {"", ""}};
      const char* const* d = delimiters[static_cast<int>(tree.delimiter)];
      mark(tree.open);
      // A group carries a span for the whole as well as for its two ends. The whole is expected to
      // equal the opening one; when it does not, the words written here make the comparison fail
      // visibly.
      out += std::string(d[0]) + (tree.span == tree.open ? " " : "(whole span differs) ");
      render(tree.stream, name, kind, out);
      // The closing delimiter is marked separately, because the contents may have ended in another
      // kind. In `( self . 0 , [C] value [N] )` the parenthesis returns to the name's span after
      // `value`.
      mark(tree.close);
      out += std::string(d[1]) + " ";
    } else {
      mark(tree.span);
      out += tree.text;
      // A joint character is written without a space behind it, so `::` and `: :` differ in the
      // text, and the spacing is checked along with the spans.
      if (!(tree.is_punct() && tree.spacing == Spacing::Joint)) out += ' ';
    }
  }
}

// The expansion of a declaration whose first field is the one watched.
std::string span_marks(std::string_view declaration, bool accessors_only = true) {
  Lexed input = lex_ok(declaration);
  // Parsed here rather than through the macro's entry point, because the span of the field's name
  // is needed to tell [N] from [I].
  syntax::Result<morvane::Struct> parsed = morvane::parse_declaration(input.tokens);
  // The message is returned as the rendering, so a bad declaration shows up in the failed
  // comparison with its cause.
  if (!parsed) return "parse error: " + parsed.error().message;
  Span name = parsed->fields.empty() ? Span{0} : parsed->fields[0].ident.span;
  // By default only the first field's accessors are rendered; passing false gives the whole
  // expansion with the struct and its impls.
  TokenStream out = accessors_only ? morvane::field_accessors(parsed->storage_ty, parsed->fields[0])
                                   : morvane::expand(*parsed);
  std::string text;
  // Starting at the call site means that an expansion opening with generated tokens has no mark in
  // front. One that opens with an input attribute starts with [I].
  char kind = 'C';
  render(out, name, kind, text);
  // Each token leaves a space behind it. The last one is dropped, with a check first because
  // pop_back on an empty string is undefined.
  if (!text.empty()) text.pop_back();
  return text;
}

// The checks and the storage access take the span of the field's name, so a compiler error in
// them, such as a range that is too wide, points at the field. What the user wrote keeps its own
// span, and the frame of each method stays at the call site.
TEST(Spans, ReadAndWriteCarryTheFieldName) {
  // Range mode; the start literal is used twice with its input span.
  EXPECT_EQ(span_marks("struct S(u16) { pub mode: u8 @ 4; 3 }"),
            "# [ inline ] # [ allow ( clippy :: identity_op ) ] [I] pub [C] fn [N] mode [C] ( & self ) -> [I] u8 [C] { "
            "[N] :: morvane :: __private :: static_assertions :: const_assert ! ( [C] { [I] 4 [C] + [I] 3 [C] } [N] > "
            "[I] 4 [N] ) ; "
            ":: morvane :: __private :: static_assertions :: const_assert ! ( [I] 4 [N] < [C] ( :: core :: mem :: size_of :: < "
            "[I] u16 [C] > ( ) << 3 ) [N] && [C] { [I] 4 [C] + [I] 3 [C] } [N] <= [C] ( :: core :: mem :: size_of :: < "
            "[I] u16 [C] > ( ) << 3 ) [N] ) ; "
            ":: morvane :: __private :: static_assertions :: const_assert ! ( [C] { [I] 4 [C] + [I] 3 [C] } [N] - [I] 4 "
            "[N] <= [C] ( :: core :: mem :: size_of :: < [I] u8 [C] > ( ) << 3 ) [N] ) ; "
            "let raw_result = < [I] u16 [N] as :: morvane :: BitRange < [I] u8 [N] >> :: bit_range :: < [I] 4 [N] , "
            "[C] { [I] 4 [C] + [I] 3 [C] } [N] > ( self . 0 ) ; "
            "[C] raw_result } "
            "# [ inline ] # [ must_use ] # [ allow ( clippy :: identity_op ) ] [I] pub [C] fn [N] with_mode [C] ( "
            "self , value : [I] u8 [C] , ) -> Self { let raw_result = Self ( "
            "[N] < [I] u16 [N] as :: morvane :: BitRange < [I] u8 [N] >> :: set_bit_range :: < [I] 4 [N] , "
            "[C] { [I] 4 [C] + [I] 3 [C] } [N] > ( self . 0 , [C] value [N] ) [C] ) ; raw_result } "
            "# [ inline ] # [ allow ( clippy :: identity_op ) ] [I] pub [C] fn [N] set_mode [C] ( & mut self , "
            "value : [I] u8 [C] , ) -> ( ) { self . 0 = "
            "[N] < [I] u16 [N] as :: morvane :: BitRange < [I] u8 [N] >> :: set_bit_range :: < [I] 4 [N] , "
            "[C] { [I] 4 [C] + [I] 3 [C] } [N] > ( self . 0 , [C] value [N] ) [C] ; }");
}

// The getter keeps the raw name `r#in`, because `in` is a keyword. `with_in` and `set_in` are
// ordinary identifiers once the prefix is there.
TEST(Spans, SingleBitConversionsAndTheFullRange) {
  // The conversion pieces keep the call site inside WRITE; the raw marker is
  // dropped from the setter names, which take the name's span.
  EXPECT_EQ(span_marks("struct S(u8) { r#in: bool [try_set Sw, ro] @ 7 }"),
            "# [ inline ] # [ allow ( clippy :: identity_op ) ] fn [N] r#in [C] ( & self ) -> [I] bool [C] { "
            "[N] :: morvane :: __private :: static_assertions :: const_assert ! ( [I] 7 [N] < [C] ( "
            ":: core :: mem :: size_of :: < [I] u8 [C] > ( ) << 3 ) [N] ) ; "
            "let raw_result = < [I] u8 [N] as :: morvane :: Bit > :: bit :: < [I] 7 [N] > ( self . 0 ) ; "
            "[C] raw_result }");
  // With `wo` first, the later `try_set Sw` still sets the conversion of the setters. The
  // conversion up to its `?` is at the call site, and the comma behind it returns to the name's
  // span as part of the access.
  EXPECT_EQ(span_marks("struct S(u8) { r#in: bool [wo, try_set Sw] @ 7 }"),
            "# [ inline ] # [ must_use ] # [ allow ( clippy :: identity_op ) ] fn [N] with_in [C] ( self , value : "
            "[I] Sw [C] , ) -> Result < Self , < [I] Sw [C] as :: core :: convert :: TryInto < [I] bool [C] >> :: Error > "
            "{ let raw_result = Self ( [N] < [I] u8 [N] as :: morvane :: Bit > :: set_bit :: < [I] 7 [N] > ( self . 0 , "
            "[C] < [I] Sw [C] as :: core :: convert :: TryInto < [I] bool [C] >> :: try_into ( value ) ? [N] , ) [C] ) ; "
            "Ok ( raw_result ) } "
            "# [ inline ] # [ allow ( clippy :: identity_op ) ] fn [N] set_in [C] ( & mut self , value : [I] Sw [C] , "
            ") -> Result < ( ) , < [I] Sw [C] as :: core :: convert :: TryInto < [I] bool [C] >> :: Error > { self . 0 = "
            "[N] < [I] u8 [N] as :: morvane :: Bit > :: set_bit :: < [I] 7 [N] > ( self . 0 , [C] < [I] Sw [C] as "
            ":: core :: convert :: TryInto < [I] bool [C] >> :: try_into ( value ) ? [N] , ) [C] ; Ok ( ( ) ) }");
  // `..`: START is the generator's own `0`; END is the field type's width.
  EXPECT_EQ(span_marks("struct S(u32) { #[doc = \"d\"] v: u8 [ro, get u32] @ .. }"),
            "[I] # [ doc = \"d\" ] [C] # [ inline ] # [ allow ( clippy :: identity_op ) ] fn [N] v [C] ( & self ) -> "
            "[I] u32 [C] { [N] :: morvane :: __private :: static_assertions :: const_assert ! ( [C] { :: core :: mem :: size_of :: "
            "< [I] u8 [C] > ( ) << 3 } [N] > [C] 0 [N] ) ; "
            ":: morvane :: __private :: static_assertions :: const_assert ! ( [C] 0 [N] < [C] ( :: core :: mem :: size_of :: < "
            "[I] u32 [C] > ( ) << 3 ) [N] && [C] { :: core :: mem :: size_of :: < [I] u8 [C] > ( ) << 3 } [N] <= [C] ( "
            ":: core :: mem :: size_of :: < [I] u32 [C] > ( ) << 3 ) [N] ) ; "
            ":: morvane :: __private :: static_assertions :: const_assert ! ( [C] { :: core :: mem :: size_of :: < [I] u8 [C] > ( "
            ") << 3 } [N] - [C] 0 [N] <= [C] ( :: core :: mem :: size_of :: < [I] u8 [C] > ( ) << 3 ) [N] ) ; "
            "let raw_result = < [I] u32 [N] as :: morvane :: BitRange < [I] u8 [N] >> :: bit_range :: < [C] 0 [N] , [C] "
            "{ :: core :: mem :: size_of :: < [I] u8 [C] > ( ) << 3 } [N] > ( self . 0 ) ; "
            "[C] < [I] u32 [C] as :: core :: convert :: From < [I] u8 [C] >> :: from ( raw_result ) }");
}

TEST(Spans, StructLevelItemsKeepTheInputSpans) {
  // The struct's attributes, visibility, name and storage type keep their input spans, but the
  // parentheses round the storage are generated and sit at the call site although the input has a
  // pair too.
  std::string head = "[I] # [ derive ( Clone ) ] pub [C] struct [I] Foo [C] ( [I] pub u8 [C] ) ; impl [I] Foo [C] { ";
  // Only as much as `head` is long gets compared, so the accessor that follows in the same `impl`
  // is not spelled out again.
  EXPECT_EQ(span_marks("#[derive(Clone)] pub struct Foo(pub u8) { a: bool [ro] @ 1 }", false).substr(0, head.size()),
            head);
  std::string marks = span_marks("struct Foo(u8): Debug, DerefRaw { a: bool [ro] @ 1 }", false);
  // Skips the struct and its accessors. The Debug impl is emitted before Deref, so the text from
  // here to the end holds both.
  std::size_t debug = marks.find("impl :: core :: fmt :: Debug");
  // This has to be an ASSERT, because substr throws when it is given npos as its start. The full
  // rendering is printed to show what came instead.
  ASSERT_NE(debug, std::string::npos) << marks;
  // In the Debug impl both uses of `a`, in `stringify!` and in the getter call, carry the field's
  // own span. The label "0" and the method names around them are generated and stay at the call
  // site.
  EXPECT_EQ(marks.substr(debug),
            "impl :: core :: fmt :: Debug for [I] Foo [C] { fn fmt ( & self , f : & mut :: core :: fmt :: Formatter ) -> "
            ":: core :: fmt :: Result { f . debug_struct ( stringify ! ( [I] Foo [C] ) ) . field ( \"0\" , & self . 0 ) "
            ". field ( stringify ! ( [N] a [C] ) , & self . [N] a [C] ( ) ) . finish ( ) } } "
            "impl :: core :: ops :: Deref for [I] Foo [C] { type Target = [I] u8 [C] ; fn deref ( & self ) -> & [I] u8 "
            "[C] { & self . 0 } }");
}

}  // namespace
