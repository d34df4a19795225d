// The expansion generator: struct definition, trait impls, field accessors.
#pragma once

#include "lib.hpp"
#include "syntax/error.hpp"
#include "syntax/tokens.hpp"

namespace morvane {

// The whole expansion of a parsed declaration.
syntax::TokenStream expand(const Struct& declaration);

// One field's accessor stream: getter, then builder and setter.
syntax::TokenStream field_accessors(const syntax::Type& storage_ty, const Field& field);

}  // namespace morvane
