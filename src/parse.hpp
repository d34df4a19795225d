// The declaration parser: custom keywords, the declaration grammar, one field
// and its options.
#pragma once

#include "lib.hpp"
#include "syntax/error.hpp"
#include "syntax/parse.hpp"
#include "syntax/tokens.hpp"

namespace morvane {

namespace kw {
using get = syntax::CustomKeyword<"get">;
using set = syntax::CustomKeyword<"set">;
using try_get = syntax::CustomKeyword<"try_get">;
using try_set = syntax::CustomKeyword<"try_set">;
using try_both = syntax::CustomKeyword<"try_both">;
using unsafe_get = syntax::CustomKeyword<"unsafe_get">;
using unsafe_set = syntax::CustomKeyword<"unsafe_set">;
using unsafe_both = syntax::CustomKeyword<"unsafe_both">;
using read_only = syntax::CustomKeyword<"read_only">;
using ro = syntax::CustomKeyword<"ro">;
using write_only = syntax::CustomKeyword<"write_only">;
using wo = syntax::CustomKeyword<"wo">;
using Debug = syntax::CustomKeyword<"Debug">;
using FromRaw = syntax::CustomKeyword<"FromRaw">;
using IntoRaw = syntax::CustomKeyword<"IntoRaw">;
using DerefRaw = syntax::CustomKeyword<"DerefRaw">;
}  // namespace kw

// The declaration grammar over the top-level buffer; tokens after the body
// are left for the whole-input driver.
syntax::Result<Struct> parse_struct(syntax::Input& input);

// The whole input as one Struct, through the whole-input driver.
syntax::Result<Struct> parse_declaration(const syntax::TokenStream& input);

// One field of the body.
syntax::Result<Field> parse_field(syntax::Input& input);

// The field-option step, after the field's type: a square-bracket group of
// options, read to its closing bracket into the two kinds (true), or nothing
// when no such group follows (false, the kinds untouched).
syntax::Result<bool> parse_field_options(syntax::Input& input, AccessorKind& get_kind, AccessorKind& set_kind);

}  // namespace morvane
