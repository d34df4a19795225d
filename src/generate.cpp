#include "generate.hpp"

#include <optional>
#include <stdexcept>

#include "syntax/elements.hpp"
#include "syntax/quote.hpp"

// The templates below are Rust text. The lexer joins a punctuation character
// to a punctuation character written directly after it, so a blank separates
// the ones that must stand alone: `>> ::from`, `size_of:: <T>`, `-> ::core`,
// `Error, >`. Only `::`, `->`, `<<`, `>>`, `<=` and `&&` are written joined.

namespace morvane {

namespace {

using syntax::call_site;
using syntax::Delimiter;
using syntax::Span;
using syntax::Template;
using syntax::TokenStream;
using syntax::TokenTree;

template <class Element>
TokenStream print(const Element& element) {
  TokenStream out;
  syntax::to_tokens(element, out);
  return out;
}

TokenStream single(TokenTree tree) {
  TokenStream out;
  out.push(std::move(tree));
  return out;
}

TokenStream in_group(Delimiter delimiter, TokenStream contents) {
  return single(TokenTree::group(delimiter, std::move(contents), call_site));
}

const syntax::Type& conversion_type(const AccessorKind& kind) {
  if (!kind.ty) throw std::logic_error("conversion accessor kind without its type");
  return *kind.ty;
}

// `::core::mem::size_of::<T>() << 3`, the width of T in bits.
TokenStream width_of(const TokenStream& ty) {
  static const Template width("::core::mem::size_of:: <TY>() << 3");
  return width(call_site, {{"TY", &ty}});
}

// The pieces that the getter and the setters of one field share.
struct FieldPieces {
  TokenStream storage_ty;
  TokenStream field_ty;
  TokenStream start;
  std::optional<TokenStream> end;  // absent exactly in single-bit mode
  Span name_span;
  TokenStream attrs;
  TokenStream vis;
};

// START and END: the literals as written, and the computed bounds as
// unfolded brace groups.
void bit_bounds(const Bits& bits, FieldPieces& pieces) {
  const std::vector<syntax::Literal>& bounds = bits.bounds;
  std::size_t needed = bits.tag == Bits::Single ? 1 : bits.tag == Bits::RangeFull ? 0 : 2;
  if (bounds.size() != needed) throw std::logic_error("bit span with the wrong number of bounds");
  switch (bits.tag) {
    case Bits::Single:
      pieces.start = print(bounds[0]);
      break;
    case Bits::Range:
      pieces.start = print(bounds[0]);
      pieces.end = print(bounds[1]);
      break;
    case Bits::RangeInclusive: {
      static const Template inclusive_end("{ LAST + 1 }");
      pieces.start = print(bounds[0]);
      TokenStream last = print(bounds[1]);
      pieces.end = inclusive_end(call_site, {{"LAST", &last}});
      break;
    }
    case Bits::OffsetAndLength: {
      static const Template offset_end("{ START + LENGTH }");
      pieces.start = print(bounds[0]);
      TokenStream length = print(bounds[1]);
      pieces.end = offset_end(call_site, {{"START", &pieces.start}, {"LENGTH", &length}});
      break;
    }
    case Bits::RangeFull:
      pieces.start = single(TokenTree::literal("0", call_site));
      pieces.end = in_group(Delimiter::Brace, width_of(pieces.field_ty));
      break;
  }
}

// The statements that check the span at compile time and bind the raw value
// to `raw_result`; every token of its own carries the field name's span.
TokenStream read(const FieldPieces& f) {
  static const Template range_read(R"(
    ::morvane::__private::static_assertions::const_assert!(END > START);
    ::morvane::__private::static_assertions::const_assert!(START < STORAGE_BITS && END <= STORAGE_BITS);
    ::morvane::__private::static_assertions::const_assert!(END - START <= FIELD_BITS);
    let raw_result = <STORAGE_TY as ::morvane::BitRange<FIELD_TY>> ::bit_range:: <START, END>(self.0);
  )");
  static const Template single_bit_read(R"(
    ::morvane::__private::static_assertions::const_assert!(START < STORAGE_BITS);
    let raw_result = <STORAGE_TY as ::morvane::Bit> ::bit:: <START>(self.0);
  )");
  TokenStream storage_bits = in_group(Delimiter::Parenthesis, width_of(f.storage_ty));
  if (!f.end) {
    return single_bit_read(f.name_span,
                           {{"START", &f.start}, {"STORAGE_BITS", &storage_bits}, {"STORAGE_TY", &f.storage_ty}});
  }
  TokenStream field_bits = in_group(Delimiter::Parenthesis, width_of(f.field_ty));
  return range_read(f.name_span, {{"START", &f.start},
                                  {"END", &*f.end},
                                  {"STORAGE_BITS", &storage_bits},
                                  {"FIELD_BITS", &field_bits},
                                  {"STORAGE_TY", &f.storage_ty},
                                  {"FIELD_TY", &f.field_ty}});
}

TokenStream getter(const Field& field, const FieldPieces& f) {
  static const Template conv_expr("<CONV_TY as ::core::convert::From<FIELD_TY>> ::from(raw_result)");
  static const Template unsafe_conv_expr(
      "unsafe { <CONV_TY as ::morvane::UnsafeFrom<FIELD_TY>> ::unsafe_from(raw_result,) }");
  static const Template try_conv_expr("<CONV_TY as ::core::convert::TryFrom<FIELD_TY>> ::try_from(raw_result)");
  static const Template try_conv_ty("Result<CONV_TY, <CONV_TY as ::core::convert::TryFrom<FIELD_TY>> ::Error, >");
  static const Template method(R"(
    ATTRS
    #[inline]
    #[allow(clippy::identity_op)]
    VIS fn NAME(&self) -> GET_TY {
      READ
      GET_EXPR
    }
  )");

  TokenStream get_expr;
  TokenStream get_ty;
  if (field.get_kind.is(AccessorKind::Default)) {
    get_expr = single(TokenTree::ident("raw_result", call_site));
    get_ty = f.field_ty;
  } else {
    TokenStream conv_ty = print(conversion_type(field.get_kind));
    std::initializer_list<Template::Argument> types = {{"CONV_TY", &conv_ty}, {"FIELD_TY", &f.field_ty}};
    switch (field.get_kind.tag) {
      case AccessorKind::Conv:
        get_expr = conv_expr(call_site, types);
        get_ty = conv_ty;
        break;
      case AccessorKind::UnsafeConv:
        get_expr = unsafe_conv_expr(call_site, types);
        get_ty = conv_ty;
        break;
      case AccessorKind::TryConv:
        get_expr = try_conv_expr(call_site, types);
        get_ty = try_conv_ty(call_site, types);
        break;
      default:
        throw std::logic_error("getter asked for an accessor kind without a getter");
    }
  }
  TokenStream name = print(field.ident);
  TokenStream read_statements = read(f);
  return method(call_site, {{"ATTRS", &f.attrs},
                            {"VIS", &f.vis},
                            {"NAME", &name},
                            {"GET_TY", &get_ty},
                            {"READ", &read_statements},
                            {"GET_EXPR", &get_expr}});
}

// The six pieces that a setter kind gives the builder and the setter.
struct SetterPieces {
  TokenStream value;
  TokenStream value_ty;
  TokenStream set_ty;
  TokenStream set_expr;
  TokenStream with_ty;
  TokenStream with_expr;
};

SetterPieces setter_pieces(const AccessorKind& kind, const TokenStream& field_ty) {
  static const Template unit("()");
  static const Template self_ty("Self");
  static const Template raw_result("raw_result");
  static const Template conv_value("<CONV_TY as ::core::convert::Into<FIELD_TY>> ::into(value)");
  static const Template unsafe_conv_value(
      "unsafe { <CONV_TY as ::morvane::UnsafeInto<FIELD_TY>> ::unsafe_into(value) }");
  static const Template try_conv_value("<CONV_TY as ::core::convert::TryInto<FIELD_TY>> ::try_into(value)?");
  static const Template try_set_ty("Result<(), <CONV_TY as ::core::convert::TryInto<FIELD_TY>> ::Error>");
  static const Template try_with_ty("Result<Self, <CONV_TY as ::core::convert::TryInto<FIELD_TY>> ::Error>");
  static const Template try_set_expr("Ok(())");
  static const Template try_with_expr("Ok(raw_result)");

  SetterPieces p;
  if (kind.is(AccessorKind::Default)) {
    p.value = single(TokenTree::ident("value", call_site));
    p.value_ty = field_ty;
  } else {
    p.value_ty = print(conversion_type(kind));
    std::initializer_list<Template::Argument> types = {{"CONV_TY", &p.value_ty}, {"FIELD_TY", &field_ty}};
    switch (kind.tag) {
      case AccessorKind::Conv: p.value = conv_value(call_site, types); break;
      case AccessorKind::UnsafeConv: p.value = unsafe_conv_value(call_site, types); break;
      case AccessorKind::TryConv:
        p.value = try_conv_value(call_site, types);
        p.set_ty = try_set_ty(call_site, types);
        p.set_expr = try_set_expr(call_site, {});
        p.with_ty = try_with_ty(call_site, types);
        p.with_expr = try_with_expr(call_site, {});
        return p;
      default: throw std::logic_error("setter asked for an accessor kind without setters");
    }
  }
  p.set_ty = unit(call_site, {});
  p.with_ty = self_ty(call_site, {});
  p.with_expr = raw_result(call_site, {});
  return p;
}

// The builder `with_<name>` followed by the setter `set_<name>`.
TokenStream setters(const Field& field, const FieldPieces& f) {
  static const Template range_write(
      "<STORAGE_TY as ::morvane::BitRange<FIELD_TY>> ::set_bit_range:: <START, END>(self.0, VALUE)");
  static const Template single_bit_write("<STORAGE_TY as ::morvane::Bit> ::set_bit:: <START>(self.0, VALUE,)");
  static const Template methods(R"(
    ATTRS
    #[inline]
    #[must_use]
    #[allow(clippy::identity_op)]
    VIS fn WITH_NAME(self, value: VALUE_TY,) -> WITH_TY {
      let raw_result = Self(WRITE);
      WITH_EXPR
    }
    ATTRS
    #[inline]
    #[allow(clippy::identity_op)]
    VIS fn SET_NAME(&mut self, value: VALUE_TY,) -> SET_TY {
      self.0 = WRITE;
      SET_EXPR
    }
  )");

  SetterPieces p = setter_pieces(field.set_kind, f.field_ty);
  TokenStream write = f.end ? range_write(f.name_span, {{"STORAGE_TY", &f.storage_ty},
                                                        {"FIELD_TY", &f.field_ty},
                                                        {"START", &f.start},
                                                        {"END", &*f.end},
                                                        {"VALUE", &p.value}})
                            : single_bit_write(f.name_span,
                                               {{"STORAGE_TY", &f.storage_ty}, {"START", &f.start}, {"VALUE", &p.value}});
  TokenStream with_name = single(syntax::format_ident("with_", field.ident.text, f.name_span));
  TokenStream set_name = single(syntax::format_ident("set_", field.ident.text, f.name_span));
  return methods(call_site, {{"ATTRS", &f.attrs},
                             {"VIS", &f.vis},
                             {"WITH_NAME", &with_name},
                             {"SET_NAME", &set_name},
                             {"VALUE_TY", &p.value_ty},
                             {"WITH_TY", &p.with_ty},
                             {"SET_TY", &p.set_ty},
                             {"WITH_EXPR", &p.with_expr},
                             {"SET_EXPR", &p.set_expr},
                             {"WRITE", &write}});
}

// The pieces of the struct that every struct-level template reads.
struct StructPieces {
  TokenStream generics;
  TokenStream name;
  TokenStream where;
  TokenStream storage_ty;
};

TokenStream struct_definition(const Struct& s, const StructPieces& p) {
  static const Template definition(
      "STRUCT_ATTRS STRUCT_VIS struct STRUCT_NAME GENERICS (STORAGE_VIS STORAGE_TY) WHERE ;");
  TokenStream attrs = print(s.attrs);
  TokenStream vis = print(s.vis);
  TokenStream storage_vis = print(s.storage_vis);
  return definition(call_site, {{"STRUCT_ATTRS", &attrs},
                                {"STRUCT_VIS", &vis},
                                {"STRUCT_NAME", &p.name},
                                {"GENERICS", &p.generics},
                                {"STORAGE_VIS", &storage_vis},
                                {"STORAGE_TY", &p.storage_ty},
                                {"WHERE", &p.where}});
}

TokenStream debug_impl(const Struct& s, const StructPieces& p) {
  static const Template field_entry(".field(stringify!(NAME), &self.NAME())");
  static const Template impl(R"(
    impl GENERICS ::core::fmt::Debug for STRUCT_NAME WHERE {
      fn fmt(&self, f: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        f.debug_struct(stringify!(STRUCT_NAME)).field("0", &self.0) DEBUG_FIELDS .finish()
      }
    }
  )");
  TokenStream debug_fields;
  for (const Field& field : s.fields) {
    if (field.get_kind.is(AccessorKind::Disabled)) continue;
    TokenStream name = print(field.ident);
    field_entry.expand_into(debug_fields, call_site, {{"NAME", &name}});
  }
  return impl(call_site, {{"GENERICS", &p.generics},
                          {"STRUCT_NAME", &p.name},
                          {"WHERE", &p.where},
                          {"DEBUG_FIELDS", &debug_fields}});
}

}  // namespace

TokenStream field_accessors(const syntax::Type& storage_ty, const Field& field) {
  FieldPieces pieces;
  pieces.storage_ty = print(storage_ty);
  pieces.field_ty = print(field.ty);
  pieces.name_span = field.ident.span;
  pieces.attrs = print(field.attrs);
  pieces.vis = print(field.vis);
  bool has_getter = !field.get_kind.is(AccessorKind::Disabled);
  bool has_setters = !field.set_kind.is(AccessorKind::Disabled);
  TokenStream out;
  if (!has_getter && !has_setters) return out;
  bit_bounds(field.bits, pieces);
  if (has_getter) out.append(getter(field, pieces));
  if (has_setters) out.append(setters(field, pieces));
  return out;
}

TokenStream expand(const Struct& declaration) {
  static const Template inherent_impl("impl GENERICS STRUCT_NAME WHERE { ACCESSORS }");
  static const Template from_raw_impl(R"(
    impl GENERICS ::core::convert::From<STORAGE_TY> for STRUCT_NAME WHERE {
      fn from(other: STORAGE_TY) -> Self { Self(other) }
    }
  )");
  static const Template into_raw_impl(R"(
    impl GENERICS ::core::convert::From<STRUCT_NAME> for STORAGE_TY WHERE {
      fn from(other: STRUCT_NAME) -> Self { other.0 }
    }
  )");
  static const Template deref_raw_impl(R"(
    impl GENERICS ::core::ops::Deref for STRUCT_NAME WHERE {
      type Target = STORAGE_TY;
      fn deref(&self) -> &STORAGE_TY { &self.0 }
    }
  )");

  StructPieces p;
  p.generics = print(declaration.generics);
  p.name = print(declaration.ident);
  if (declaration.where_clause) p.where = print(*declaration.where_clause);
  p.storage_ty = print(declaration.storage_ty);

  TokenStream accessors;
  for (const Field& field : declaration.fields) accessors.append(field_accessors(declaration.storage_ty, field));

  std::initializer_list<Template::Argument> header = {
      {"GENERICS", &p.generics}, {"STRUCT_NAME", &p.name}, {"WHERE", &p.where}, {"STORAGE_TY", &p.storage_ty}};
  TokenStream out = struct_definition(declaration, p);
  inherent_impl.expand_into(out, call_site,
                            {{"GENERICS", &p.generics},
                             {"STRUCT_NAME", &p.name},
                             {"WHERE", &p.where},
                             {"ACCESSORS", &accessors}});
  if (declaration.derives.debug) out.append(debug_impl(declaration, p));
  if (declaration.derives.from_raw) from_raw_impl.expand_into(out, call_site, header);
  if (declaration.derives.into_raw) into_raw_impl.expand_into(out, call_site, header);
  if (declaration.derives.deref_raw) deref_raw_impl.expand_into(out, call_site, header);
  return out;
}

}  // namespace morvane
