// Quasi-quotation: token templates written as Rust text with named placeholders.
#pragma once

#include <cstdint>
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
// name, with that stream's own spans. Every placeholder must be given (a
// missing one throws std::logic_error); arguments that the template does not
// use are ignored. The text must lex (std::logic_error otherwise): templates
// are constants of the program.
class Template {
 public:
  explicit Template(std::string_view text);

  using Argument = std::pair<std::string_view, const TokenStream*>;
  TokenStream operator()(Span span, std::initializer_list<Argument> arguments) const;
  // Appends the instantiation to `out` instead of returning it.
  void expand_into(TokenStream& out, Span span, std::initializer_list<Argument> arguments) const;

 private:
  // The template as a flat program, made once: copy a token, splice a
  // placeholder, open or close a group.
  struct Step {
    enum Kind : std::uint8_t { Token, Splice, Open, Close };
    Kind kind;
    Delimiter delimiter;  // Open and Close
    std::uint32_t index;  // Token: into tokens_; Splice: into names_; Open: the group's tree count
  };
  std::vector<Step> steps_;
  std::vector<TokenTree> tokens_;
  std::vector<std::string> names_;
  std::size_t depth_ = 0;  // deepest group nesting
  std::size_t roots_ = 0;  // the template's own trees at the top level
};

// An identifier made of `prefix` and the text of `name` with a leading `r#`
// removed, carrying `span`: format_ident("set_", "r#type", s) is `set_type`.
TokenTree format_ident(std::string_view prefix, std::string_view name, Span span);

}  // namespace syntax
