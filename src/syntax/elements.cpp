// Attributes, visibilities, literals, and the printers of every element.
#include <string>
#include <utility>

#include "elements.hpp"

namespace syntax {

namespace {

// Looks at the first character alone: `7`, `0xFF` and `1.5` count as numbers, while string and
// character literals begin with a quote or a prefix letter and do not.
bool is_number(const TokenTree* tree) {
  return tree && tree->is_literal() && !tree->text.empty() && tree->text[0] >= '0' && tree->text[0] <= '9';
}

// `true` and `false` arrive as identifiers in a token stream, yet the grammar counts them as
// literals.
bool is_single_literal(const TokenTree* tree) {
  return tree && (tree->is_literal() || tree->is_ident("true") || tree->is_ident("false"));
}

// The tokens of a literal starting at `first` (with `second` after it), or
// none: a literal, `true`, `false`, or `-` and a number.
std::size_t literal_length(const TokenTree* first, const TokenTree* second) {
  first = see_through(first);
  if (is_single_literal(first)) return 1;
  // The minus is accepted only before a number, so `- 5` gives 2 while `- "a"` and `- true` give
  // 0.
  if (first && first->is_punct('-') && is_number(see_through(second))) return 2;
  return 0;
}

// A none-delimited group whose whole contents are `-` and a number (what
// `$l:literal` delivers for a negative literal).
const TokenTree* negative_literal_group(const TokenTree* tree) {
  // Descends through invisible groups that hold a single tree and returns the innermost one, whose
  // two trees are the minus and the number. A group holding `5` alone gives null here;
  // literal_length deals with that case.
  while (tree && tree->is_group(Delimiter::None)) {
    if (tree->stream.size() == 2) return literal_length(&tree->stream[0], &tree->stream[1]) == 2 ? tree : nullptr;
    if (tree->stream.size() != 1) return nullptr;
    tree = &tree->stream[0];
  }
  return nullptr;
}

// The contents of an attribute: a path, then nothing, one delimited group,
// or `=` and a value.
Result<bool> check_attribute_contents(Input& in) {
  // Only validates: the path and value read here are thrown away, since finish_attribute keeps the
  // tokens as written.
  const TokenTree* first = in.peek_tree();
  if (first && first->is_group(Delimiter::None)) {
    in.next_tree();  // what `#[$m:meta]` or `#[$p:path ...]` delivers
  } else {
    if (in.peek_punct("::")) (void)in.parse_punct("::");
    for (;;) {
      Result<TokenTree> segment = in.parse_any_ident();
      if (!segment) return segment.take_error();
      if (!in.peek_punct("::")) break;
      // The separator is two punctuation trees, hence two steps.
      in.next_tree();
      in.next_tree();
    }
  }
  if (in.is_empty()) return true;
  const TokenTree* next = in.peek_tree();
  if (next->is_group() && !next->is_group(Delimiter::None)) {
    in.next_tree();
  } else if (in.peek_punct("=")) {
    in.next_tree();
    if (in.is_empty()) return in.error("expected an expression");
    // The value after `=` is not parsed; one or more tokens of whatever kind are accepted, as in
    // `doc = "text"`.
    while (in.next_tree()) {
    }
  } else {
    Lookahead expected(in);
    // The results of these peeks are ignored on purpose: they tell the lookahead which tokens
    // would have been valid, and error() builds its message from them.
    expected.peek_punct("::");
    expected.peek_punct("=");
    expected.peek_group(Delimiter::Parenthesis);
    expected.peek_group(Delimiter::Bracket);
    expected.peek_group(Delimiter::Brace);
    return expected.error();
  }
  if (!in.is_empty()) return in.error_no_prefix("unexpected token");
  return true;
}

// `#`, optionally `!`, and the bracket group, from `mark`.
Result<Attribute> finish_attribute(Input& input, std::size_t mark) {
  const TokenTree* group = input.peek_tree();
  if (!group || !group->is_group(Delimiter::Bracket)) return input.error("expected square brackets");
  Input contents(group->stream, group->close);
  Result<bool> checked = check_attribute_contents(contents);
  if (!checked) return checked.take_error();
  // The bracket group is consumed only after its contents pass. Since `mark` was set before the
  // `#`, the stored tokens cover the whole attribute, including a `!`.
  input.next_tree();
  return Attribute{input.tokens_since(mark)};
}

// `pub(in path)`: a simple path filling the rest of the group.
bool is_in_path(const TokenStream& contents) {
  // Index 0 is the `in` that is_restriction has checked. For `in crate::a` there are five trees:
  // `i` goes from 1 to 2 past `crate`, to 4 past the separator and to 5 past `a`, which is the
  // end. `in crate::` fails, as a separator must be followed by another segment.
  std::size_t i = 1;
  auto sep_at = [&](std::size_t at) {
    return at + 1 < contents.size() && contents[at].is_punct(':') && contents[at].spacing == Spacing::Joint &&
           contents[at + 1].is_punct(':');
  };
  if (sep_at(i)) i += 2;
  for (;;) {
    if (i >= contents.size() || !contents[i].is_ident()) return false;
    const std::string& word = contents[i].text;
    if (is_reserved_word(word) && word != "self" && word != "super" && word != "crate") return false;
    ++i;
    if (i == contents.size()) return true;
    if (!sep_at(i)) return false;
    i += 2;
  }
}

// Decides whether the parentheses after `pub` belong to it. In `pub (u8, u8)` they are a tuple
// type, so the group must stay in the input for the type parser.
bool is_restriction(const TokenStream& contents) {
  if (contents.empty() || !contents[0].is_ident()) return false;
  const std::string& word = contents[0].text;
  if (contents.size() == 1) return word == "crate" || word == "self" || word == "super";
  return word == "in" && is_in_path(contents);
}

// `pub` and its restriction, when the next tokens are one.
void parse_pub(Input& input) {
  if (!input.peek_keyword("pub")) return;
  input.next_tree();
  const TokenTree* group = input.peek_tree();
  if (group && group->is_group(Delimiter::Parenthesis) && is_restriction(group->stream)) input.next_tree();
}

}  // namespace

Result<std::vector<Attribute>> parse_outer_attributes(Input& input) {
  std::vector<Attribute> attributes;
  while (input.peek_punct("#")) {
    std::size_t mark = input.mark();
    input.next_tree();
    // An inner attribute is not valid in this position; the `!` stands where the bracket group
    // should be.
    if (input.peek_punct("!")) return input.error("expected square brackets");
    Result<Attribute> attribute = finish_attribute(input, mark);
    if (!attribute) return attribute.take_error();
    attributes.push_back(attribute.take());
  }
  return attributes;
}

Result<std::vector<Attribute>> parse_inner_attributes(Input& input) {
  std::vector<Attribute> attributes;
  for (;;) {
    const TokenTree* hash = see_through(input.peek_tree());
    const TokenTree* bang = see_through(input.peek_tree(1));
    // Both trees are checked before either is consumed, so a plain `#[...]` on the first field
    // stays in place for parse_outer_attributes.
    if (!hash || !hash->is_punct('#') || !bang || !bang->is_punct('!')) break;
    std::size_t mark = input.mark();
    input.next_tree();
    input.next_tree();
    Result<Attribute> attribute = finish_attribute(input, mark);
    if (!attribute) return attribute.take_error();
    attributes.push_back(attribute.take());
  }
  return attributes;
}

Result<Visibility> parse_visibility(Input& input) {
  const TokenTree* raw = input.peek_tree();
  if (raw && raw->is_group(Delimiter::None)) {
    // What `$v:vis` delivers: an invisible group holding a visibility, or nothing.
    const TokenTree* inner = raw;
    while (inner->stream.size() == 1 && inner->stream[0].is_group(Delimiter::None)) inner = &inner->stream[0];
    Input contents(inner->stream, inner->close);
    parse_pub(contents);
    // Leftover tokens mean that the group is something else, such as a type delivered by a macro.
    // The outer input has not moved yet, so the group is still there for the next parser. An empty
    // group, in contrast, is an empty visibility and is consumed.
    if (!contents.is_empty()) return Visibility{};
    std::size_t mark = input.mark();
    input.next_tree();
    return Visibility{input.tokens_since(mark)};
  }
  std::size_t mark = input.mark();
  parse_pub(input);
  // Without a `pub` nothing was consumed, so the token list is empty, which stands for private
  // visibility.
  return Visibility{input.tokens_since(mark)};
}

// Applies the same two tests as parse_literal without consuming anything; the two must stay in
// step.
bool peek_literal(const Input& input) {
  if (negative_literal_group(input.peek_tree())) return true;
  return literal_length(input.peek_tree(), input.peek_tree(1)) > 0;
}

Result<Literal> parse_literal(Input& input) {
  Literal literal;
  if (const TokenTree* group = negative_literal_group(input.peek_tree())) {
    while (group->stream.size() == 1) group = &group->stream[0];
    // The trees are stored without their invisible groups, so a negative literal is two flat
    // tokens however it was delivered. In the input the group is one tree, hence the single
    // next_tree().
    literal.tokens.push(*see_through(&group->stream[0]));
    literal.tokens.push(*see_through(&group->stream[1]));
    input.next_tree();
  } else {
    std::size_t length = literal_length(input.peek_tree(), input.peek_tree(1));
    if (length == 0) return input.error("expected literal");
    for (std::size_t i = 0; i < length; ++i) literal.tokens.push(*see_through(input.next_tree()));
  }
  // At least one token has been stored on either path. For a negative literal this is the span of
  // the minus.
  literal.span = literal.tokens[0].span;
  return literal;
}

// ---- Printers ---------------------------------------------------------------

void to_tokens(const Attribute& attribute, TokenStream& out) { out.append(attribute.tokens); }

void to_tokens(const std::vector<Attribute>& attributes, TokenStream& out) {
  for (const Attribute& attribute : attributes) out.append(attribute.tokens);
}

void to_tokens(const Visibility& visibility, TokenStream& out) { out.append(visibility.tokens); }

void to_tokens(const Literal& literal, TokenStream& out) { out.append(literal.tokens); }

void to_tokens(const Type& type, TokenStream& out) { out.append(type.tokens); }

// Prints lifetimes before the other parameters whatever their written order, and hands out the
// commas by printed position. `<T, 'a>` becomes `<'a, T>`: `'a` comes first without a comma, then
// commas[0] and `T`. An empty list prints nothing, not even the angle brackets.
void to_tokens(const Generics& generics, TokenStream& out) {
  if (generics.params.empty()) return;
  out.append(generics.lt_token);
  std::size_t printed = 0;
  auto print = [&](const GenericParam& param) {
    if (printed > 0 && printed - 1 < generics.commas.size()) out.append(generics.commas[printed - 1]);
    out.append(param.tokens);
    ++printed;
  };
  for (const GenericParam& param : generics.params) {
    if (param.kind == GenericParam::Kind::Lifetime) print(param);
  }
  for (const GenericParam& param : generics.params) {
    if (param.kind != GenericParam::Kind::Lifetime) print(param);
  }
  // There are as many commas as parameters only when the list was written with a trailing one,
  // which is kept.
  if (generics.commas.size() >= generics.params.size()) out.append(generics.commas.back());
  out.append(generics.gt_token);
}

void to_tokens(const WhereClause& where_clause, TokenStream& out) {
  // A `where` without predicates is dropped altogether.
  if (where_clause.predicates.empty()) return;
  out.append(where_clause.where_token);
  for (std::size_t i = 0; i < where_clause.predicates.size(); ++i) {
    out.append(where_clause.predicates[i].tokens);
    // The comma after the last predicate appears only if it was written: two predicates with one
    // comma print no trailing comma.
    if (i < where_clause.commas.size()) out.append(where_clause.commas[i]);
  }
}

void to_tokens(const TokenTree& tree, TokenStream& out) { out.push(tree); }

}  // namespace syntax
