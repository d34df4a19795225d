/*
 * Turns the tokens of one declaration into a Struct, or into the first error met.
 * parse_declaration gives parse_struct to the whole-input driver; parse_struct reads the head, the
 * storage and the options, then lets parse_body apply parse_field to the rows between the braces.
 * The functions share an Input that moves forward as tokens are taken, so the order of the calls
 * is the grammar itself, while a group is read through an Input of its own. The getter and setter
 * kinds travel by reference through the field options, where each option is checked against what
 * earlier ones left there.
 */
#include "parse.hpp"

#include <string_view>
#include <utility>

#include "syntax/elements.hpp"

namespace morvane {

using syntax::Delimiter;
using syntax::Error;
using syntax::Input;
using syntax::Result;
using syntax::Span;

namespace {

// Tries the custom keyword K; true (and consumed) when it is the next token.
template <class K>
bool accept(Input& input) {
  return input.parse<K>().ok();
}

// Reads the struct options after an optional `:`. Never fails: a word that is
// no option, or a missing comma, ends the list and is left for the body decision.
Derives parse_struct_options(Input& input) {
  Derives derives;
  if (!input.peek_punct(":")) return derives;
  (void)input.parse_punct(":");
  // A trailing comma is accepted: after `: Debug, {` the loop meets the brace, which is no option,
  // and breaks. With `: Debug FromRaw {` it stops after Debug for want of a comma, and
  // parse_struct then rejects the remaining FromRaw as an unknown struct type. Writing an option
  // twice just sets its flag again.
  while (!input.is_empty()) {
    if (accept<kw::Debug>(input)) {
      derives.debug = true;
    } else if (accept<kw::FromRaw>(input)) {
      derives.from_raw = true;
    } else if (accept<kw::IntoRaw>(input)) {
      derives.into_raw = true;
    } else if (accept<kw::DerefRaw>(input)) {
      derives.deref_raw = true;
    } else {
      break;
    }
    if (!input.peek_punct(",")) break;
    (void)input.parse_punct(",");
  }
  return derives;
}

// Carries both results of parse_storage as one value; parse_struct spreads them over storage_vis
// and storage_ty.
struct Storage {
  syntax::Visibility vis;
  syntax::Type ty;
};

// The parenthesised storage. Its buffer is finished on return, so tokens left
// after the type are recorded as the earliest leftover of the parse.
Result<Storage> parse_storage(Input& input) {
  Result<Input> group = input.parse_group(Delimiter::Parenthesis);
  if (!group) return group.take_error();
  Input contents = group.take();
  Result<syntax::Visibility> vis = syntax::parse_visibility(contents);
  if (!vis) return vis.take_error();
  Result<syntax::Type> ty = syntax::parse_type(contents);
  if (!ty) return ty.take_error();
  return Storage{vis.take(), ty.take()};
}

Result<std::vector<Field>> parse_body(Input& input) {
  Result<Input> group = input.parse_group(Delimiter::Brace);
  if (!group) return group.take_error();
  Input body = group.take();
  // Inner attributes are read only to be refused with a message of their own. Without this step
  // parse_field would meet the `#!` as a malformed outer attribute and complain about square
  // brackets.
  Result<std::vector<syntax::Attribute>> inner = syntax::parse_inner_attributes(body);
  if (!inner) return inner.take_error();
  if (!inner->empty()) {
    const syntax::TokenStream& first = inner->front().tokens;
    // An attribute's tokens begin at its `#`, so the error points there; the span of the body
    // input is the fallback for an empty token list.
    Span at = first.empty() ? body.span() : first[0].span;
    return Error::at(at, "Inner attributes are not supported right now");
  }
  return syntax::parse_terminated<Field>(body, parse_field);
}

// One row of the conversion options: the option word and the kind that it
// gives each direction (Default: the direction is left alone).
struct ConversionOption {
  std::string_view word;
  bool reserved;  // a keyword of the language rather than one of `kw`
  // The two kinds also tell parse_field_option which directions must still be free: `try` sets
  // TryConv and Conv and so needs both, while `try_get` needs just the getter.
  AccessorKind::Tag get;
  AccessorKind::Tag set;
};

// Rows 1 to 10 of the options, in their order of trial.
constexpr ConversionOption conversion_options[] = {
    {kw::get::word(), false, AccessorKind::Conv, AccessorKind::Default},
    {kw::set::word(), false, AccessorKind::Default, AccessorKind::Conv},
    {kw::try_get::word(), false, AccessorKind::TryConv, AccessorKind::Default},
    {kw::try_set::word(), false, AccessorKind::Default, AccessorKind::TryConv},
    {kw::try_both::word(), false, AccessorKind::TryConv, AccessorKind::TryConv},
    {"try", true, AccessorKind::TryConv, AccessorKind::Conv},
    {kw::unsafe_get::word(), false, AccessorKind::UnsafeConv, AccessorKind::Default},
    {kw::unsafe_set::word(), false, AccessorKind::Default, AccessorKind::UnsafeConv},
    {kw::unsafe_both::word(), false, AccessorKind::UnsafeConv, AccessorKind::UnsafeConv},
    {"unsafe", true, AccessorKind::UnsafeConv, AccessorKind::Conv},
};

constexpr std::string_view conflicting_conversions = "Conflicting conversion type definitions";

// A disabling option (`read_only`/`ro` for the setters, `write_only`/`wo` for
// the getter) at `at`: `own` is the direction it disables, `other` the other one.
Result<bool> disable(Span at, AccessorKind& own, const AccessorKind& other, bool read_only) {
  // The checks look for Disabled alone, so a conversion given earlier for `own` is no conflict:
  // `[try A, ro]` ends with a TryConv getter and a disabled setter. The reverse order, `[ro, try
  // A]`, is refused in parse_field_option because the setter is no longer Default.
  if (own.is(AccessorKind::Disabled)) {
    return Error::at(at, read_only ? "Duplicate read_only specifiers" : "Duplicate write_only specifiers");
  }
  if (other.is(AccessorKind::Disabled)) return Error::at(at, "Conflicting read_only and write_only specifiers");
  // Resetting the whole kind first also drops a conversion type stored by an earlier option, so a
  // Disabled kind carries no type.
  own = AccessorKind{};
  own.tag = AccessorKind::Disabled;
  return true;
}

// One field option at the start of `options`.
Result<bool> parse_field_option(Input& options, AccessorKind& get_kind, AccessorKind& set_kind) {
  // The option words are tried before the bare type at the end, because a word such as `get` could
  // also be read as the name of a type. A failed attempt is no error here; it only leads to the
  // next row.
  for (const ConversionOption& option : conversion_options) {
    Result<Span> keyword = option.reserved ? options.parse_keyword(option.word)
                                           : syntax::parse_custom_keyword(options, option.word);
    if (!keyword) continue;
    bool touches_get = option.get != AccessorKind::Default;
    bool touches_set = option.set != AccessorKind::Default;
    // Only the directions that the row touches must be unset. `[get A, set B]` passes, since each
    // finds its own kind at Default; `[try A, set B]` fails at `set`, because `try` has already
    // made the setter Conv. The check precedes the type, so a conflict is reported even when the
    // type after it is malformed.
    if ((touches_get && !get_kind.is(AccessorKind::Default)) ||
        (touches_set && !set_kind.is(AccessorKind::Default))) {
      return Error::at(*keyword, std::string(conflicting_conversions));
    }
    Result<syntax::Type> ty = syntax::parse_type(options);
    if (!ty) return ty.take_error();
    if (touches_get && touches_set) {
      // Both directions need the type, so the getter gets it through `*ty` before take() hands it
      // to the setter; the two lines must keep this order.
      get_kind = AccessorKind::with_type(option.get, *ty);
      set_kind = AccessorKind::with_type(option.set, ty.take());
    } else if (touches_get) {
      get_kind = AccessorKind::with_type(option.get, ty.take());
    } else {
      set_kind = AccessorKind::with_type(option.set, ty.take());
    }
    return true;
  }

  Result<kw::read_only> read_only = options.parse<kw::read_only>();
  if (read_only) return disable(read_only->span, set_kind, get_kind, true);
  Result<kw::ro> ro = options.parse<kw::ro>();
  if (ro) return disable(ro->span, set_kind, get_kind, true);
  Result<kw::write_only> write_only = options.parse<kw::write_only>();
  if (write_only) return disable(write_only->span, get_kind, set_kind, false);
  Result<kw::wo> wo = options.parse<kw::wo>();
  if (wo) return disable(wo->span, get_kind, set_kind, false);

  // A bare conversion type, for both directions.
  Result<syntax::Type> ty = syntax::parse_type(options);
  if (!ty) return ty.take_error();
  // A bare type has no keyword to point at, so it is parsed first and its own span marks the
  // conflict. It needs both directions unset: `[A, B]` fails at B, and `[ro, A]` fails at A.
  if (!get_kind.is(AccessorKind::Default) || !set_kind.is(AccessorKind::Default)) {
    return Error::at(ty->span(), std::string(conflicting_conversions));
  }
  get_kind = AccessorKind::with_type(AccessorKind::Conv, *ty);
  set_kind = AccessorKind::with_type(AccessorKind::Conv, ty.take());
  return true;
}

// The bit span after `@`.
Result<Bits> parse_bits(Input& input) {
  // Examples: `3` gives Single with bounds [3], `0..=7` gives RangeInclusive with [0, 7], `4; 2`
  // gives OffsetAndLength with [4, 2], and `..` alone gives RangeFull with none.
  Bits bits;
  if (input.peek_punct("..")) {
    (void)input.parse_punct("..");
    bits.tag = Bits::RangeFull;
    return bits;
  }
  Result<syntax::Literal> start = syntax::parse_literal(input);
  if (!start) return start.take_error();
  bits.bounds.push_back(start.take());

  syntax::Lookahead lookahead(input);
  std::string_view separator;
  // `..=` has to be tested before `..`, which is its beginning.
  if (lookahead.peek_punct("..=")) {
    separator = "..=";
    bits.tag = Bits::RangeInclusive;
  } else if (lookahead.peek_punct("..")) {
    separator = "..";
    bits.tag = Bits::Range;
  } else if (lookahead.peek_punct(";")) {
    separator = ";";
    bits.tag = Bits::OffsetAndLength;
  } else if (lookahead.peek_punct(",") || input.is_empty()) {
    bits.tag = Bits::Single;
    return bits;
  } else {
    return lookahead.error();
  }
  (void)input.parse_punct(separator);
  Result<syntax::Literal> end = syntax::parse_literal(input);
  if (!end) return end.take_error();
  bits.bounds.push_back(end.take());
  return bits;
}

}  // namespace

Result<Struct> parse_struct(Input& input) {
  Result<std::vector<syntax::Attribute>> attrs = syntax::parse_outer_attributes(input);
  if (!attrs) return attrs.take_error();
  Result<syntax::Visibility> vis = syntax::parse_visibility(input);
  if (!vis) return vis.take_error();
  Result<Span> struct_token = input.parse_keyword("struct");
  if (!struct_token) return struct_token.take_error();
  Result<syntax::TokenTree> ident = input.parse_ident();
  if (!ident) return ident.take_error();
  Result<syntax::Generics> generics = syntax::parse_generics(input);
  if (!generics) return generics.take_error();
  Result<Storage> storage = parse_storage(input);
  if (!storage) return storage.take_error();
  Derives derives = parse_struct_options(input);

  std::optional<syntax::WhereClause> where_clause;
  if (input.peek_keyword("where")) {
    Result<syntax::WhereClause> clause = syntax::parse_where_clause(input);
    if (!clause) return clause.take_error();
    where_clause = clause.take();
  }

  // From here on only a brace group can succeed; the tests choose the message for everything else.
  // A parenthesised group after a where clause is not called a tuple struct but falls through to
  // the unknown struct type.
  if (!where_clause && input.peek_group(Delimiter::Parenthesis)) {
    return input.error_no_prefix("Tuple structs are not supported");
  }
  if (input.peek_punct(";")) return input.error_no_prefix("Empty structs are not supported");
  if (!input.peek_group(Delimiter::Brace)) return input.error_no_prefix("Unknown struct type");
  Result<std::vector<Field>> fields = parse_body(input);
  if (!fields) return fields.take_error();

  Storage parts = storage.take();
  // The initialisers are positional and must follow the member order of Struct. `vis` and
  // `storage_vis` share a type, so swapping them would still compile.
  return Struct{attrs.take(),  vis.take(),          ident.take(),          std::move(parts.vis), std::move(parts.ty),
                derives,       generics.take(),     std::move(where_clause), fields.take()};
}

Result<Struct> parse_declaration(const syntax::TokenStream& input) {
  return syntax::parse_whole_input(input, parse_struct);
}

Result<Field> parse_field(Input& input) {
  Result<std::vector<syntax::Attribute>> attrs = syntax::parse_outer_attributes(input);
  if (!attrs) return attrs.take_error();
  Result<syntax::Visibility> vis = syntax::parse_visibility(input);
  if (!vis) return vis.take_error();
  Result<syntax::TokenTree> ident = input.parse_ident();
  if (!ident) return ident.take_error();
  Result<Span> colon = input.parse_punct(":");
  if (!colon) return colon.take_error();
  Result<syntax::Type> ty = syntax::parse_type(input);
  if (!ty) return ty.take_error();
  // Both kinds start as Default and stay so when the field has no option group.
  AccessorKind get_kind;
  AccessorKind set_kind;
  Result<bool> options = parse_field_options(input, get_kind, set_kind);
  // This tests for an error, not for the bool inside: a result of false means that no option group
  // was there, which is valid.
  if (!options) return options.take_error();
  Result<Span> at = input.parse_punct("@");
  if (!at) return at.take_error();
  Result<Bits> bits = parse_bits(input);
  if (!bits) return bits.take_error();
  // Positional as well: get_kind and set_kind have the same type, so the compiler would not notice
  // an exchange.
  return Field{attrs.take(), vis.take(), ident.take(), ty.take(), std::move(get_kind), std::move(set_kind), bits.take()};
}

Result<bool> parse_field_options(Input& input, AccessorKind& get_kind, AccessorKind& set_kind) {
  if (!input.peek_group(Delimiter::Bracket)) return false;
  Result<Input> group = input.parse_group(Delimiter::Bracket);
  if (!group) return group.take_error();
  Input options = group.take();
  // An empty group `[]` skips the loop and leaves both kinds as they were. In `[get A, ro]` the
  // first pass makes the getter Conv with type A and takes the comma; the second disables the
  // setter and finds the group empty.
  while (!options.is_empty()) {
    Result<bool> option = parse_field_option(options, get_kind, set_kind);
    if (!option) return option.take_error();
    bool comma = options.peek_punct(",");
    if (comma) (void)options.parse_punct(",");
    // The end is tested before the missing comma, so the last option may stand with or without
    // one, while `[get A set B]` is an error at the second option.
    if (options.is_empty()) break;
    if (!comma) return options.error_no_prefix("expected comma between field options");
  }
  return true;
}

}  // namespace morvane
