// Element parsers of Rust syntax and their printers. Each element owns the
// tokens it was parsed from, with their spans, and prints them back as
// written. Copies are deep in effect: token streams are copied on write.
#pragma once

#include <cstddef>
#include <vector>

#include "error.hpp"
#include "parse.hpp"
#include "tokens.hpp"

namespace syntax {

// `#[...]` (outer) or `#![...]` (inner), doc comments included. The
// brackets hold a path (or a macro fragment in an invisible group), then
// nothing, one delimited group, or `=` and a value.
struct Attribute {
  TokenStream tokens;  // `#`, optionally `!`, and the bracket group
};
// Zero or more outer attributes, read while the next token is `#`. A `#`
// followed by `!` fails with "expected square brackets" at the `!`.
Result<std::vector<Attribute>> parse_outer_attributes(Input& input);
// Zero or more inner attributes, read while the next tokens are `#` and `!`.
Result<std::vector<Attribute>> parse_inner_attributes(Input& input);

// `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`, or nothing.
// A `pub` followed by any other parenthesis group leaves the group unread.
// `crate` alone is no visibility. An invisible group whose whole contents
// are a visibility, or nothing (what `$v:vis` delivers), is one.
struct Visibility {
  TokenStream tokens;  // empty when none was written
  bool is_empty() const { return tokens.empty(); }
};
Result<Visibility> parse_visibility(Input& input);

// A literal as a bound or a value: any literal token, `true` or `false`, or
// `-` followed by an integer or float literal. Fails with "expected literal".
struct Literal {
  TokenStream tokens;  // one token, or `-` and the literal
  Span span;           // the first token's span
};
Result<Literal> parse_literal(Input& input);
bool peek_literal(const Input& input);

// Any type of the Rust type grammar. Where no type can begin, fails with
// "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier,
// `::`, `<`, square brackets, `*`, `&`, `!`, `impl`, `_`, lifetime" (with the
// end-of-input prefix at the end of a buffer). Nesting deeper than
// max_nesting_depth fails with "type nested too deeply" at the token where it
// goes too deep; `&`, `*const`/`*mut` and `fn(...) ->` prefixes, paths and
// `+` chains need no nesting and have no limit. A type ends before any token
// that cannot continue it: `u8 [x]` is `u8`, `Vec<u8>>=` leaves `>=`, and
// `u32 <= 5` leaves `<=`. A `+` chain (`Trait + Send`) is read at the top
// level of the type, not after `&`, `*` or `->`. An invisible group is one
// whole type. A failed parse consumes nothing.
struct Type {
  TokenStream tokens;
  Span span() const;  // the first token's span
};
Result<Type> parse_type(Input& input);
inline constexpr std::size_t max_nesting_depth = 256;

// `<...>` after a name: lifetimes with bounds, type parameters with bounds
// and defaults, const parameters with types and defaults, attributes on
// parameters, trailing commas. Never reads a where clause. Empty when the next
// token is not `<`. A failed parse consumes nothing.
struct GenericParam {
  enum class Kind { Lifetime, Type, Const };
  Kind kind = Kind::Type;
  TokenStream tokens;  // the parameter with its attributes, bounds and default
};
struct Generics {
  TokenStream lt_token;  // `<` as written, empty when no list was written
  std::vector<GenericParam> params;
  std::vector<TokenStream> commas;  // the commas as written, in order
  TokenStream gt_token;
  bool is_empty() const { return params.empty(); }
};
Result<Generics> parse_generics(Input& input);

// `where` and its predicates (possibly none), read up to a `{`, a `;` or the
// end of the buffer, or to a token that can continue no predicate: the
// clause ends after a predicate not followed by `,` (`where T: Copy: Debug`
// leaves `: Debug`), and after a `,` not followed by something that can begin
// a predicate. A failed parse consumes nothing.
struct WherePredicate {
  TokenStream tokens;
};
struct WhereClause {
  TokenStream where_token;
  std::vector<WherePredicate> predicates;
  std::vector<TokenStream> commas;
};
Result<WhereClause> parse_where_clause(Input& input);

// Printers. They append the element's tokens, with their spans, to `out`.
// An empty visibility prints nothing; generics print nothing without
// parameters, and otherwise lifetimes first, then type and const parameters,
// each group in written order; a where clause without predicates prints nothing.
void to_tokens(const Attribute& attribute, TokenStream& out);
void to_tokens(const std::vector<Attribute>& attributes, TokenStream& out);
void to_tokens(const Visibility& visibility, TokenStream& out);
void to_tokens(const Literal& literal, TokenStream& out);
void to_tokens(const Type& type, TokenStream& out);
void to_tokens(const Generics& generics, TokenStream& out);
void to_tokens(const WhereClause& where_clause, TokenStream& out);
void to_tokens(const TokenTree& tree, TokenStream& out);

}  // namespace syntax
