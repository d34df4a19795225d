#include "lib.hpp"

#include <string>

#include "generate.hpp"
#include "parse.hpp"

namespace morvane {

namespace {

// The message as a Rust string literal.
std::string string_literal(const std::string& text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

syntax::TokenStream compile_error(const syntax::Error& error) {
  using syntax::TokenTree;
  syntax::TokenStream message;
  message.push(TokenTree::literal(string_literal(error.message), error.end));
  syntax::TokenStream out;
  out.push(TokenTree::ident("compile_error", error.start));
  out.push(TokenTree::punct('!', syntax::Spacing::Alone, error.start));
  out.push(TokenTree::group(syntax::Delimiter::Brace, std::move(message), error.end));
  return out;
}

syntax::TokenStream bitfield(const syntax::TokenStream& input) {
  syntax::Result<Struct> declaration = parse_declaration(input);
  if (!declaration) return compile_error(declaration.error());
  return expand(*declaration);
}

}  // namespace morvane
