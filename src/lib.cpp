#include "lib.hpp"

#include "generate.hpp"
#include "parse.hpp"
#include "syntax/lex.hpp"

#ifdef MORVANE_TEST_INTERNAL_FAILURE
#include <stdexcept>
#endif

namespace morvane {

syntax::TokenStream compile_error(const syntax::Error& error) {
  using syntax::TokenTree;
  syntax::TokenStream message;
  message.push(TokenTree::literal(syntax::string_literal(error.message), error.end));
  syntax::TokenStream out;
  out.push(TokenTree::ident("compile_error", error.start));
  out.push(TokenTree::punct('!', syntax::Spacing::Alone, error.start));
  out.push(TokenTree::group(syntax::Delimiter::Brace, std::move(message), error.end));
  return out;
}

syntax::TokenStream bitfield(const syntax::TokenStream& input) {
#ifdef MORVANE_TEST_INTERNAL_FAILURE
  // Test builds only: one chosen identifier breaks the expansion on purpose,
  // so that the report of an internal failure can be seen through the compiler.
  if (input.size() == 1 && input[0].is_ident("__morvane_internal_failure")) {
    throw std::runtime_error("forced for a test");
  }
#endif
  syntax::Result<Struct> declaration = parse_declaration(input);
  if (!declaration) return compile_error(declaration.error());
  return expand(*declaration);
}

}  // namespace morvane
