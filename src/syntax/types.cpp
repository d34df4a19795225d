// Types, paths, bounds, generic parameter lists and where clauses.
//
// The grammar is recursive descent over Input buffers. Every rule that can
// nest (a type, a generic argument list, a bound) counts its depth and fails
// past max_nesting_depth, so no input exhausts the stack; prefixes that need
// no nesting (`&`, `*const`, `fn(...) ->`) are read in a loop.
#include <string>
#include <string_view>
#include <utility>

#include "elements.hpp"

namespace syntax {

namespace {

constexpr std::string_view no_type_message =
    "expected one of: `for`, parentheses, `fn`, `unsafe`, `extern`, identifier, `::`, `<`, square brackets, `*`, "
    "`&`, `!`, `impl`, `_`, lifetime";

bool is_underscore(const TokenTree* tree) { return tree && (tree->is_ident("_") || tree->is_punct('_')); }

// An identifier that can begin or continue a path: any name, or one of the
// path keywords.
bool is_path_ident(const TokenTree* tree) {
  if (!tree || !tree->is_ident()) return false;
  const std::string& text = tree->text;
  if (text == "self" || text == "Self" || text == "super" || text == "crate" || text == "$crate") return true;
  return !is_reserved_word(text);
}

// `:` that is not the first colon of `::`.
bool peek_lone_colon(const Input& in) { return in.peek_punct(":") && !in.peek_punct("::"); }
// `=` that is neither `==` nor `=>`.
bool peek_lone_eq(const Input& in) { return in.peek_punct("=") && !in.peek_punct("==") && !in.peek_punct("=>"); }

// A block or a literal (a const argument), consumed when one comes next.
bool skip_block_or_literal(Input& in) {
  if (in.peek_group(Delimiter::Brace)) {
    in.next_tree();
    return true;
  }
  if (!peek_literal(in)) return false;
  (void)parse_literal(in);
  return true;
}

bool peek_fn_start(const Input& in) {
  return in.peek_keyword("fn") || in.peek_keyword("unsafe") || in.peek_keyword("extern");
}

class Grammar {
 public:
  Error error;

  bool fail(Error e) {
    if (!failed_) {
      error = std::move(e);
      failed_ = true;
    }
    return false;
  }

  // A whole type. `plus` allows a `+` chain of bounds where the grammar
  // takes a type with bounds (not after `&`, `*`, `->`).
  bool type(Input& in, bool plus) {
    if (!enter(in)) return false;
    Nesting nesting(*this);
    for (;;) {
      if (in.peek_punct("&")) {
        in.next_tree();
        if (in.peek_lifetime()) (void)in.parse_lifetime();
        if (in.peek_keyword("mut")) in.next_tree();
        plus = false;
        continue;
      }
      if (in.peek_punct("*")) {
        in.next_tree();
        if (in.peek_keyword("const") || in.peek_keyword("mut")) {
          in.next_tree();
        } else {
          Lookahead expected(in);
          expected.peek_keyword("const");
          expected.peek_keyword("mut");
          return fail(expected.error());
        }
        plus = false;
        continue;
      }
      if (in.peek_keyword("for")) {
        if (!for_lifetimes(in)) return false;
        if (!peek_fn_start(in)) {
          // `for<'a> Trait<'a>`: a trait object whose first bound is bound.
          if (!path(in)) return false;
          return bounds_tail(in, plus);
        }
      }
      if (peek_fn_start(in)) {
        if (!fn_head(in)) return false;
        if (in.peek_punct("->")) {
          (void)in.parse_punct("->");
          plus = false;
          continue;
        }
        return true;
      }
      break;
    }
    return base_type(in, plus);
  }

  // Bounds after `impl` or `dyn`, or of a where predicate or a parameter:
  // one bound, then more after `+` where `plus` allows them. A trailing `+`
  // is accepted when nothing that begins a bound follows it.
  bool bounds(Input& in, bool plus) {
    if (!bound(in)) return false;
    return bounds_tail(in, plus);
  }

  // Zero or more bounds (after the `:` of a parameter or predicate).
  bool optional_bounds(Input& in) {
    if (!can_begin_bound(in)) return true;
    return bounds(in, true);
  }

  // Lifetime bounds `'b + 'c`, possibly none, a trailing `+` accepted.
  bool lifetime_bounds(Input& in) {
    while (in.peek_lifetime()) {
      (void)in.parse_lifetime();
      if (!in.peek_punct("+")) break;
      in.next_tree();
    }
    return true;
  }

  // A path of a type or a bound: `::`? segment (`::` segment)*, each
  // segment with optional `<...>`, `::<...>` or `(...) -> T` arguments.
  bool path(Input& in) {
    if (in.peek_punct("::")) in.next_tree(), in.next_tree();
    if (!segment(in)) return false;
    return path_tail(in);
  }

  // One generic parameter, with its attributes; sets `kind`.
  bool generic_param(Input& in, GenericParam::Kind& kind) {
    Result<std::vector<Attribute>> attrs = parse_outer_attributes(in);
    if (!attrs) return fail(attrs.take_error());
    if (in.peek_lifetime()) {
      kind = GenericParam::Kind::Lifetime;
      (void)in.parse_lifetime();
      if (peek_lone_colon(in)) {
        in.next_tree();
        return lifetime_bounds(in);
      }
      return true;
    }
    if (in.peek_keyword("const")) {
      kind = GenericParam::Kind::Const;
      in.next_tree();
      Result<TokenTree> name = in.parse_ident();
      if (!name) return fail(name.take_error());
      Result<Span> colon = in.parse_punct(":");
      if (!colon) return fail(colon.take_error());
      if (!type(in, false)) return false;
      if (peek_lone_eq(in)) {
        in.next_tree();
        return const_value(in);
      }
      return true;
    }
    if (in.peek_ident()) {
      kind = GenericParam::Kind::Type;
      in.next_tree();
      if (peek_lone_colon(in)) {
        in.next_tree();
        if (!optional_bounds(in)) return false;
      }
      if (peek_lone_eq(in)) {
        in.next_tree();
        return type(in, true);
      }
      return true;
    }
    Lookahead expected(in);
    expected.peek_lifetime();
    expected.peek_keyword("const");
    expected.peek_ident();
    return fail(expected.error());
  }

  // `'a: 'b + 'c`, or `for<...>`? a type, `:` and bounds (possibly none).
  bool where_predicate(Input& in) {
    if (in.peek_lifetime()) {
      (void)in.parse_lifetime();
      Result<Span> colon = in.parse_punct(":");
      if (!colon) return fail(colon.take_error());
      return lifetime_bounds(in);
    }
    if (in.peek_keyword("for") && !for_lifetimes(in)) return false;
    if (!type(in, true)) return false;
    Result<Span> colon = in.parse_punct(":");
    if (!colon) return fail(colon.take_error());
    return optional_bounds(in);
  }

  // `for<...>`: the parameters of a higher-ranked binder.
  bool for_lifetimes(Input& in) {
    (void)in.parse_keyword("for");
    Result<Span> open = in.parse_punct("<");
    if (!open) return fail(open.take_error());
    return angle_list_rest(in, [this](Input& inner) {
      GenericParam::Kind kind = GenericParam::Kind::Lifetime;
      return generic_param(inner, kind);
    });
  }

  // The rest of a `<...>` list after its `<`: comma-separated elements, a
  // trailing comma allowed, up to and including the closing `>`.
  template <class Element>
  bool angle_list_rest(Input& in, Element element) {
    for (;;) {
      if (in.peek_punct(">")) {
        in.next_tree();
        return true;
      }
      if (!element(in)) return false;
      if (in.peek_punct(",")) {
        in.next_tree();
        continue;
      }
      Result<Span> close = in.parse_punct(">");
      if (!close) return fail(close.take_error());
      return true;
    }
  }

  static bool can_begin_type(const Input& in) {
    const TokenTree* raw = in.peek_tree();
    if (!raw) return false;
    if (raw->is_group()) return !raw->is_group(Delimiter::Brace);
    const TokenTree* tree = in.peek_token();
    if (tree->is_punct()) {
      char c = tree->punct_char();
      return c == '&' || c == '*' || c == '!' || c == '<' || c == '_' || in.peek_punct("::") || in.peek_lifetime();
    }
    if (tree->is_ident()) {
      return is_path_ident(tree) || is_underscore(tree) || tree->text == "fn" || tree->text == "unsafe" ||
             tree->text == "extern" || tree->text == "for" || tree->text == "impl";
    }
    return false;
  }

 private:
  std::size_t depth_ = 0;
  bool failed_ = false;

  struct Nesting {
    explicit Nesting(Grammar& g) : grammar(g) { ++grammar.depth_; }
    ~Nesting() { --grammar.depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    Grammar& grammar;
  };

  bool enter(const Input& in) {
    if (depth_ >= max_nesting_depth) return fail(in.error_no_prefix("type nested too deeply"));
    return true;
  }

  bool base_type(Input& in, bool plus) {
    const TokenTree* raw = in.peek_tree();
    if (!raw) return fail(in.error(no_type_message));
    if (raw->is_group(Delimiter::None)) {
      in.next_tree();  // what `$t:ty` delivers: one whole type
      return true;
    }
    if (raw->is_group(Delimiter::Parenthesis)) return paren_type(in, plus);
    if (raw->is_group(Delimiter::Bracket)) return bracket_type(in);
    const TokenTree* tree = in.peek_token();
    if (tree->is_punct('!') && !in.peek_punct("!=")) {
      in.next_tree();
      return true;
    }
    if (is_underscore(tree)) {
      in.next_tree();
      return true;
    }
    if (tree->is_punct('<')) return qualified_path(in, plus);
    if (in.peek_lifetime()) return bounds(in, plus);  // a trait object `'a + Trait`
    if (tree->is_ident("impl") || tree->is_ident("dyn")) {
      in.next_tree();
      return bounds(in, plus);
    }
    if (in.peek_punct("::") || is_path_ident(tree)) {
      if (!path(in)) return false;
      return after_path(in, plus);
    }
    return fail(in.error(no_type_message));
  }

  // `()`, `(T)`, `(T,)`, `(T, U, ...)`.
  bool paren_type(Input& outer, bool plus) {
    Result<Input> group = outer.parse_group(Delimiter::Parenthesis);
    Input& in = *group;
    if (in.is_empty()) return true;
    if (!type(in, true)) return false;
    if (in.is_empty()) return bounds_tail(outer, plus);  // `(Trait) + Send`
    while (!in.is_empty()) {
      Result<Span> comma = in.parse_punct(",");
      if (!comma) return fail(comma.take_error());
      if (in.is_empty()) break;
      if (!type(in, true)) return false;
    }
    return true;
  }

  // `[T]` or `[T; LEN]`, the length being everything after the `;`.
  bool bracket_type(Input& outer) {
    Result<Input> group = outer.parse_group(Delimiter::Bracket);
    Input& in = *group;
    if (!type(in, true)) return false;
    if (in.is_empty()) return true;
    Result<Span> semi = in.parse_punct(";");
    if (!semi) return fail(semi.take_error());
    if (in.is_empty()) return fail(in.error("expected an expression"));
    while (in.next_tree()) {
    }
    return true;
  }

  // `<T>::X` or `<T as Trait>::X`, and the rest of the path.
  bool qualified_path(Input& in, bool plus) {
    if (!enter(in)) return false;
    Nesting nesting(*this);
    in.next_tree();
    if (!type(in, true)) return false;
    if (in.peek_keyword("as")) {
      in.next_tree();
      if (!path(in)) return false;
    }
    Result<Span> close = in.parse_punct(">");
    if (!close) return fail(close.take_error());
    if (!in.peek_punct("::")) return fail(in.error_no_prefix("expected `::`"));
    in.next_tree(), in.next_tree();
    if (!segment(in)) return false;
    if (!path_tail(in)) return false;
    return after_path(in, plus);
  }

  // After a path in type position: a macro invocation `m!(...)`, or a `+`
  // chain that makes it a trait object.
  bool after_path(Input& in, bool plus) {
    if (in.peek_punct("!") && !in.peek_punct("!=")) {
      const TokenTree* body = in.peek_tree(1);
      if (body && body->is_group() && !body->is_group(Delimiter::None)) {
        in.next_tree();
        in.next_tree();
        return true;
      }
    }
    return bounds_tail(in, plus);
  }

  bool segment(Input& in) {
    if (!is_path_ident(in.peek_token())) return fail(in.error("expected identifier"));
    in.next_tree();
    return segment_arguments(in);
  }

  bool segment_arguments(Input& in) {
    if (in.peek_punct("::")) {
      const TokenTree* after = in.peek_tree(2);
      if (after && after->is_punct('<')) {
        in.next_tree(), in.next_tree();
        return generic_arguments(in);
      }
      return true;
    }
    // `<=` and `<<=` after a type are comparisons (`x as u32 <= 5`), no arguments.
    if (in.peek_punct("<") && !in.peek_punct("<=") && !in.peek_punct("<<=")) return generic_arguments(in);
    if (in.peek_group(Delimiter::Parenthesis)) return parenthesized_arguments(in);
    return true;
  }

  bool path_tail(Input& in) {
    while (in.peek_punct("::")) {
      in.next_tree(), in.next_tree();
      if (!segment(in)) return false;
    }
    return true;
  }

  // `(A, B) -> R` of `Fn(A, B) -> R`.
  bool parenthesized_arguments(Input& outer) {
    {
      Result<Input> group = outer.parse_group(Delimiter::Parenthesis);
      if (!comma_separated_types(*group)) return false;
    }
    if (outer.peek_punct("->")) {
      outer.next_tree(), outer.next_tree();
      return type(outer, false);
    }
    return true;
  }

  bool comma_separated_types(Input& in) {
    while (!in.is_empty()) {
      if (!type(in, true)) return false;
      if (in.is_empty()) break;
      Result<Span> comma = in.parse_punct(",");
      if (!comma) return fail(comma.take_error());
    }
    return true;
  }

  // `<...>`: lifetimes, types, const arguments, `Item = T` and `Item: Bound`.
  bool generic_arguments(Input& in) {
    if (!enter(in)) return false;
    Nesting nesting(*this);
    in.next_tree();  // `<`
    return angle_list_rest(in, [this](Input& inner) { return generic_argument(inner); });
  }

  bool generic_argument(Input& in) {
    if (in.peek_lifetime()) {
      (void)in.parse_lifetime();
      return true;
    }
    if (skip_block_or_literal(in)) return true;
    const TokenTree* tree = in.peek_token();
    if (tree && tree->is_ident() && !is_reserved_word(tree->text) && !tree->is_ident("dyn")) {
      // A name: the start of a type path, or of a binding `Item = T` or a
      // bound `Item: Copy`, told apart after its own arguments.
      in.next_tree();
      if (!segment_arguments(in)) return false;
      if (peek_lone_eq(in)) {
        in.next_tree();
        return type(in, true);
      }
      if (peek_lone_colon(in)) {
        in.next_tree();
        return optional_bounds(in);
      }
      if (!path_tail(in)) return false;
      return after_path(in, true);
    }
    return type(in, true);
  }

  // A const parameter's default: a literal, a block or a path.
  bool const_value(Input& in) {
    if (skip_block_or_literal(in)) return true;
    if (in.peek_punct("::") || is_path_ident(in.peek_token())) return path(in);
    Lookahead expected(in);
    expected.peek_literal();
    expected.peek_group(Delimiter::Brace);
    expected.peek_ident();
    return fail(expected.error());
  }

  bool can_begin_bound(const Input& in) const {
    if (in.peek_lifetime() || in.peek_group(Delimiter::Parenthesis) || in.peek_punct("?") || in.peek_punct("~") ||
        in.peek_punct("::") || in.peek_keyword("for"))
      return true;
    const TokenTree* tree = in.peek_token();
    if (tree && tree->is_ident("use")) {
      const TokenTree* after = in.peek_tree(1);
      return after && after->is_punct('<');
    }
    return is_path_ident(tree);
  }

  bool bounds_tail(Input& in, bool plus) {
    while (plus && in.peek_punct("+") && !in.peek_punct("+=")) {
      in.next_tree();
      if (!can_begin_bound(in)) break;
      if (!bound(in)) return false;
    }
    return true;
  }

  // A lifetime, `(Bound)`, or `?`/`~const`/`for<...>` and a trait path, or
  // `use<...>`.
  bool bound(Input& in) {
    if (!enter(in)) return false;
    Nesting nesting(*this);
    if (in.peek_lifetime()) {
      (void)in.parse_lifetime();
      return true;
    }
    if (in.peek_group(Delimiter::Parenthesis)) {
      Result<Input> group = in.parse_group(Delimiter::Parenthesis);
      if (!bound(*group)) return false;
      if (!group->is_empty()) return fail(group->error_no_prefix("expected `)`"));
      return true;
    }
    const TokenTree* tree = in.peek_token();
    if (tree && tree->is_ident("use") && in.peek_tree(1) && in.peek_tree(1)->is_punct('<')) {
      in.next_tree();
      return generic_arguments(in);
    }
    if (in.peek_punct("?")) {
      in.next_tree();
    } else if (in.peek_punct("~")) {
      in.next_tree();
      Result<Span> konst = in.parse_keyword("const");
      if (!konst) return fail(konst.take_error());
    }
    if (in.peek_keyword("for") && !for_lifetimes(in)) return false;
    if (in.peek_punct("::") || is_path_ident(in.peek_token())) return path(in);
    Lookahead expected(in);
    expected.peek_lifetime();
    expected.peek_group(Delimiter::Parenthesis);
    expected.peek_punct("?");
    expected.peek_keyword("for");
    expected.peek_punct("::");
    expected.peek_ident();
    return fail(expected.error());
  }

  // `unsafe`? (`extern` "ABI"?)? `fn` `(` parameters `)`; the return type
  // is read by the caller's loop.
  bool fn_head(Input& in) {
    if (in.peek_keyword("unsafe")) in.next_tree();
    if (in.peek_keyword("extern")) {
      in.next_tree();
      const TokenTree* abi = in.peek_token();
      if (abi && abi->is_literal()) in.next_tree();
    }
    Result<Span> fn = in.parse_keyword("fn");
    if (!fn) return fail(fn.take_error());
    if (!enter(in)) return false;
    Nesting nesting(*this);
    Result<Input> group = in.parse_group(Delimiter::Parenthesis);
    if (!group) return fail(group.take_error());
    Input& params = *group;
    while (!params.is_empty()) {
      if (!fn_parameter(params)) return false;
      if (params.is_empty()) break;
      Result<Span> comma = params.parse_punct(",");
      if (!comma) return fail(comma.take_error());
    }
    return true;
  }

  // attributes, an optional `name:` or `_:`, and a type or `...`.
  bool fn_parameter(Input& in) {
    Result<std::vector<Attribute>> attrs = parse_outer_attributes(in);
    if (!attrs) return fail(attrs.take_error());
    const TokenTree* tree = in.peek_token();
    if (tree && (is_underscore(tree) || (tree->is_ident() && !is_reserved_word(tree->text)))) {
      const TokenTree* after = in.peek_tree(1);
      const TokenTree* after2 = in.peek_tree(2);
      bool colon =
          after && after->is_punct(':') && !(after->spacing == Spacing::Joint && after2 && after2->is_punct(':'));
      if (colon) in.next_tree(), in.next_tree();
    }
    if (in.peek_punct("...")) {
      in.next_tree(), in.next_tree(), in.next_tree();
      return true;
    }
    return type(in, true);
  }
};

// Runs `read` on a fork, so that a failed parse consumes nothing and leaves
// no record of the groups it entered.
template <class Read>
auto on_trial(Input& input, Read read) -> decltype(read(input)) {
  Input trial = input.fork();
  auto result = read(trial);
  if (result) input.advance_to(trial);
  return result;
}

Result<Type> read_type(Input& input) {
  std::size_t mark = input.mark();
  Grammar grammar;
  if (!grammar.type(input, true)) return grammar.error;
  return Type{input.tokens_since(mark)};
}


Result<Generics> read_generics(Input& input) {
  Generics generics;
  if (!input.peek_punct("<")) return generics;
  std::size_t mark = input.mark();
  input.next_tree();
  generics.lt_token = input.tokens_since(mark);
  Grammar grammar;
  for (;;) {
    if (input.peek_punct(">")) break;
    GenericParam param;
    mark = input.mark();
    if (!grammar.generic_param(input, param.kind)) return grammar.error;
    param.tokens = input.tokens_since(mark);
    generics.params.push_back(std::move(param));
    if (!input.peek_punct(",")) break;
    mark = input.mark();
    input.next_tree();
    generics.commas.push_back(input.tokens_since(mark));
  }
  mark = input.mark();
  Result<Span> close = input.parse_punct(">");
  if (!close) return close.take_error();
  generics.gt_token = input.tokens_since(mark);
  return generics;
}

Result<WhereClause> read_where_clause(Input& input) {
  WhereClause clause;
  std::size_t mark = input.mark();
  Result<Span> where = input.parse_keyword("where");
  if (!where) return where.take_error();
  clause.where_token = input.tokens_since(mark);
  Grammar grammar;
  while (Grammar::can_begin_type(input) || input.peek_lifetime() || input.peek_keyword("for")) {
    WherePredicate predicate;
    mark = input.mark();
    if (!grammar.where_predicate(input)) return grammar.error;
    predicate.tokens = input.tokens_since(mark);
    clause.predicates.push_back(std::move(predicate));
    if (!input.peek_punct(",")) break;
    mark = input.mark();
    input.next_tree();
    clause.commas.push_back(input.tokens_since(mark));
  }
  return clause;
}

}  // namespace

Span Type::span() const { return tokens.empty() ? call_site : tokens[0].span; }

Result<Type> parse_type(Input& input) { return on_trial(input, read_type); }

Result<Generics> parse_generics(Input& input) { return on_trial(input, read_generics); }

Result<WhereClause> parse_where_clause(Input& input) { return on_trial(input, read_where_clause); }

}  // namespace syntax
