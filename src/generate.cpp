#include "generate.hpp"

namespace morvane {

// Placeholder until the generator lands.
syntax::TokenStream expand(const Struct&) { return {}; }

}  // namespace morvane
