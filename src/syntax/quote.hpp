// Quasi-quotation: token templates written as Rust text with named placeholders.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tokens.hpp"

namespace syntax {

// A template is lexed once, when it is made. Every upper-case identifier of
// it (`STORAGE_TY`, `READ`: letters A-Z, digits and `_`, at least two
// characters, starting with a letter) is a placeholder. Instantiating the
// template gives each token that the template itself makes the one span
// asked for, and splices for each placeholder the stream given under its
// name, with that stream's own spans. Every placeholder must be given.
class Template {
 public:
  explicit Template(std::string_view text);

  using Argument = std::pair<std::string_view, const TokenStream*>;
  TokenStream operator()(Span span, std::initializer_list<Argument> arguments) const;
  // Appends the instantiation to `out` instead of returning it.
  void expand_into(TokenStream& out, Span span, std::initializer_list<Argument> arguments) const;

 private:
  TokenStream tokens_;
};

// An identifier made of `prefix` and the text of `name` with a leading `r#`
// removed, carrying `span`: format_ident("set_", "r#type", s) is `set_type`.
TokenTree format_ident(std::string_view prefix, std::string_view name, Span span);

}  // namespace syntax
