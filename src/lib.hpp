// The declaration model of one `bitfield!` invocation, and the entry point.
#pragma once

#include <optional>
#include <vector>

#include "syntax/elements.hpp"
#include "syntax/error.hpp"
#include "syntax/tokens.hpp"

namespace morvane {

// Which struct options were written.
struct Derives {
  bool debug = false;
  bool from_raw = false;
  bool into_raw = false;
  bool deref_raw = false;
};

// How one direction of a field's accessors converts its value.
struct AccessorKind {
  enum Tag { Default, Conv, UnsafeConv, TryConv, Disabled };
  Tag tag = Default;
  std::optional<syntax::Type> ty;  // the conversion type of Conv, UnsafeConv and TryConv

  static AccessorKind with_type(Tag tag, syntax::Type ty) { return AccessorKind{tag, std::move(ty)}; }
  bool is(Tag t) const { return tag == t; }
};

// A field's bit span; bounds are the literals as written, never evaluated.
struct Bits {
  enum Tag { Single, Range, RangeInclusive, OffsetAndLength, RangeFull };
  Tag tag = RangeFull;
  std::vector<syntax::Literal> bounds;  // Single: 1; RangeFull: 0; the others: 2, in written order
};

struct Field {
  std::vector<syntax::Attribute> attrs;
  syntax::Visibility vis;
  syntax::TokenTree ident;
  syntax::Type ty;
  AccessorKind get_kind;
  AccessorKind set_kind;
  Bits bits;
};

struct Struct {
  std::vector<syntax::Attribute> attrs;
  syntax::Visibility vis;
  syntax::TokenTree ident;
  syntax::Visibility storage_vis;
  syntax::Type storage_ty;
  Derives derives;
  syntax::Generics generics;
  std::optional<syntax::WhereClause> where_clause;
  std::vector<Field> fields;
};

// The compile-error tokens of a parse error: `compile_error`, `!` (the
// error's start span) and a brace group holding the message as one string
// literal (its end span).
syntax::TokenStream compile_error(const syntax::Error& error);

// The macro: the invocation's input tokens to the tokens that replace it, or
// to the compile error of the first parse error.
syntax::TokenStream bitfield(const syntax::TokenStream& input);

}  // namespace morvane
