#include "parse.hpp"

namespace morvane {

// Placeholder until the declaration grammar lands.
syntax::Result<Struct> parse_declaration(const syntax::TokenStream&) {
  return syntax::Error::at(syntax::call_site, "the declaration parser is not built yet");
}

}  // namespace morvane
