// Structure-aware fuzzing of the macro. The mutator lexes the input (a
// declaration) and edits it as a tree: half of the edits keep to the
// declaration's shape (add, drop, repeat or move fields; new field options,
// bit spans, field types or struct options, generated mostly valid), the
// others edit single token trees anywhere (drop, duplicate, swap, replace with
// grammar fragments or tokens of the same kind, wrap in groups, unwrap
// groups, flip spacing, copy subtrees); now and then it starts afresh from a
// generated declaration. It prints the tree back, so mutants
// stay close to the grammar and reach the field options and bit spans. The
// checks are those of macro_fuzz, `$( ... )` standing for an invisible group.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checks.hpp"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

using syntax::Delimiter;
using syntax::TokenKind;
using syntax::TokenStream;
using syntax::TokenTree;

// A token tree that can be edited in place: a group's contents are children.
struct Node {
  TokenTree head;  // stream left empty
  std::vector<Node> children;
};
using Nodes = std::vector<Node>;

// Deeper inputs are left to the byte-level mutator: the conversions recurse.
constexpr std::size_t max_depth = 1000;

bool to_nodes(const TokenStream& stream, Nodes& out, std::size_t depth) {
  if (depth > max_depth) return false;
  out.reserve(stream.size());
  for (const TokenTree& tree : stream) {
    Node node;
    node.head = tree;
    node.head.stream = TokenStream();
    if (tree.is_group() && !to_nodes(tree.stream, node.children, depth + 1)) return false;
    out.push_back(std::move(node));
  }
  return true;
}

TokenStream to_stream(const Nodes& nodes) {
  TokenStream out;
  out.reserve(nodes.size());
  for (const Node& node : nodes) {
    TokenTree tree = node.head;
    if (tree.is_group()) tree.stream = to_stream(node.children);
    out.push(std::move(tree));
  }
  return out;
}

bool lex_nodes(std::string_view text, Nodes& out) {
  syntax::SourceMap map;
  syntax::Result<TokenStream> tokens = syntax::lex(text, map);
  return tokens && to_nodes(*tokens, out, 0);
}

// Pieces of the grammar, by class.
const char* const type_texts[] = {
    "u8", "u16", "u32", "u64", "u128", "bool", "Mode", "T", "Vec<u8>", "&'a str", "&mut [u8]", "[u8; 4]",
    "(u8, u16)", "()", "fn(u8) -> u16", "unsafe extern \"C\" fn()", "for<'a> fn(&'a u8)", "<T as Tr>::A",
    "dyn Fn() + Send", "impl Copy + 'a", "*const u8", "*mut u8", "!", "_", "::core::primitive::u8",
    "Option<Option<u8>>", "Wrap<{ 1 + 2 }>", "S<Item = u8>", "m!(x)", "self::Mode", "crate::Mode", "r#try",
};
const char* const literal_texts[] = {
    "-1", "-1.5", "0x10", "0b11", "1u8", "1.5", "1e3", "'x'", "b'x'", "\"s\"", "r#\"raw\"#", "b\"bytes\"",
    "c\"c\"", "true", "false", "18446744073709551616", "1_000", "0o7",
};
const char* const typed_options[] = {
    "get", "set", "try_get", "try_set", "try_both", "try", "unsafe_get", "unsafe_set", "unsafe_both", "unsafe",
};
const char* const plain_options[] = {"read_only", "ro", "write_only", "wo"};
const char* const struct_option_words[] = {"Debug", "FromRaw", "IntoRaw", "DerefRaw"};
const char* const attribute_texts[] = {
    "#[doc = \"d\"]", "/// doc\n", "/** block doc */", "#[cfg(x)]", "#[derive(Clone, Copy)]", "#![allow(x)]",
    "//! inner\n", "#[a::b = 1]",
};
const char* const visibility_texts[] = {"pub ", "pub(crate) ", "pub(super) ", "pub(self) ", "pub(in crate::a) "};
const char* const word_texts[] = {
    "struct", "pub", "where", "crate", "self", "super", "in", "fn", "for", "impl", "dyn", "extern", "type", "Self",
    "enum", "x", "r#type", "_", "get", "read_only", "Debug", "try", "unsafe",
};
const char* const punct_texts[] = {
    "@", "..", "..=", ";", ",", ":", "::", "#", "!", "<", ">", "=", "-", "&", "*", "->", "+", "?", "'a", "'static",
};

// Grammar fragments that token edits splice in: every class above, and
// groups.
const char* const group_texts[] = {
    "[]", "[read_only]", "[get u16]", "[u16]", "[get]", "[,]", "()", "{}", "(u32)", "(pub u32)", "<T>",
    "<'a, T: Copy = u8, const N: usize = 3>", "where T: Copy", "a: u8 @ 0", "e: u32 @ ..",
    // invisible groups, as the targets read them
    "$(u8)", "$(0)", "$(a)", "$(pub)", "$(Vec<u8>)", "$(0..4)", "$(get u8)", "$(#[doc = \"d\"])", "$($(u8))",
};

struct Dictionary {
  std::vector<Nodes> fragments;
  Dictionary() {
    add(type_texts);
    add(literal_texts);
    add(typed_options);
    add(plain_options);
    add(struct_option_words);
    add(attribute_texts);
    add(word_texts);
    add(punct_texts);
    add(group_texts);
  }
  template <std::size_t N>
  void add(const char* const (&texts)[N]) {
    for (const char* text : texts) {
      Nodes nodes;
      if (lex_nodes(text, nodes) && !nodes.empty()) fragments.push_back(std::move(nodes));
    }
  }
};

const Dictionary& dictionary() {
  static const Dictionary d;
  return d;
}

// A place in the tree: a list and an index in it (index == size: its end).
struct Place {
  Nodes* list;
  std::size_t index;
};

void collect_places(Nodes& list, std::vector<Place>& out) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    out.push_back(Place{&list, i});
    if (list[i].head.is_group()) collect_places(list[i].children, out);
  }
  out.push_back(Place{&list, list.size()});
}

template <std::size_t N>
const char* pick(std::minstd_rand& rng, const char* const (&texts)[N]) {
  return texts[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

// A field of the body: its token trees [begin, end), and whether a comma
// follows it.
struct FieldRange {
  std::size_t begin;
  std::size_t end;
  bool comma;
};

std::vector<FieldRange> split_fields(const Nodes& body) {
  std::vector<FieldRange> fields;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i].head.is_punct(',')) {
      fields.push_back(FieldRange{begin, i, true});
      begin = i + 1;
    }
  }
  if (begin < body.size()) fields.push_back(FieldRange{begin, body.size(), false});
  return fields;
}

// The index of the first top-level `@` of a field, or its end.
std::size_t find_at_sign(const Nodes& body, const FieldRange& field) {
  for (std::size_t i = field.begin; i < field.end; ++i) {
    if (body[i].head.is_punct('@')) return i;
  }
  return field.end;
}

// The index just after the field's name and `:` (a lone colon), or its end.
std::size_t find_type_start(const Nodes& body, const FieldRange& field) {
  for (std::size_t i = field.begin; i < field.end; ++i) {
    const TokenTree& t = body[i].head;
    bool joint_colons = t.is_punct(':') && t.spacing == syntax::Spacing::Joint;
    if (joint_colons) {
      ++i;  // `::` of a path
    } else if (t.is_punct(':')) {
      return i + 1;
    }
  }
  return field.end;
}

class Mutator {
 public:
  explicit Mutator(unsigned seed) : rng_(seed) {}

  std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  bool chance(unsigned one_in) { return below(one_in) == 0; }

  // One edit of the tree; false when the chosen edit did not apply.
  bool mutate(Nodes& root) {
    if (chance(32)) {  // start afresh from a generated declaration
      root = nodes_of(declaration());
      return !root.empty();
    }
    Nodes* body = find_body(root);
    if (body != nullptr && chance(2)) return mutate_declaration(root, *body);
    return mutate_tokens(root);
  }

  const Nodes& pick_fragment() {
    const std::vector<Nodes>& all = dictionary().fragments;
    return all[below(all.size())];
  }

 private:
  // --- Text of the grammar's pieces, mostly valid.

  std::string type() {
    std::string t = pick(rng_, type_texts);
    switch (below(8)) {
      case 0: return "Option<" + t + ">";
      case 1: return "&'a " + t;
      case 2: return "[" + t + "; 4]";
      default: return t;
    }
  }

  std::string literal() {
    if (chance(6)) return pick(rng_, literal_texts);
    return std::to_string(below(chance(4) ? 200 : 33));
  }

  std::string bit_span() {
    switch (below(6)) {
      case 0: return literal();
      case 1: return literal() + ".." + literal();
      case 2: return literal() + "..=" + literal();
      case 3: return literal() + "; " + literal();
      case 4: return "..";
      default: return literal() + " .. " + literal();
    }
  }

  std::string field_options() {
    std::string out = "[";
    std::size_t n = below(4);
    for (std::size_t i = 0; i < n; ++i) {
      if (i != 0) out += ", ";
      switch (below(3)) {
        case 0: out += std::string(pick(rng_, typed_options)) + " " + type(); break;
        case 1: out += pick(rng_, plain_options); break;
        default: out += type(); break;
      }
    }
    if (n != 0 && chance(4)) out += ",";
    return out + "]";
  }

  std::string field() {
    std::string out;
    if (chance(4)) out += pick(rng_, attribute_texts);
    if (chance(3)) out += pick(rng_, visibility_texts);
    out += chance(8) ? std::string(pick(rng_, word_texts)) : "f" + std::to_string(below(100));
    out += ": " + type() + " ";
    if (chance(2)) out += field_options();
    return out + " @ " + bit_span();
  }

  std::string declaration() {
    static const char* const generics[] = {"", "<T>", "<'a, T: Copy + 'a = u8, const N: usize = 3>"};
    static const char* const wheres[] = {"", " where T: Copy", " where"};
    std::string out;
    if (chance(3)) out += pick(rng_, attribute_texts);
    if (chance(2)) out += pick(rng_, visibility_texts);
    out += std::string("struct S") + pick(rng_, generics) + "(";
    if (chance(4)) out += pick(rng_, visibility_texts);
    out += type() + ")";
    if (chance(2)) out += struct_options();
    out += std::string(pick(rng_, wheres)) + " {\n";
    for (std::size_t i = 0, n = below(6); i < n; ++i) out += "    " + field() + ",\n";
    return out + "}";
  }

  std::string struct_options() {
    std::string out = ":";
    std::size_t n = below(5);
    for (std::size_t i = 0; i < n; ++i) out += std::string(i != 0 ? ", " : " ") + pick(rng_, struct_option_words);
    if (chance(4)) out += ",";
    return out;
  }

  Nodes nodes_of(const std::string& text) {
    Nodes nodes;
    if (!lex_nodes(text, nodes)) nodes.clear();
    return nodes;
  }

  static void replace(Nodes& list, std::size_t begin, std::size_t end, const Nodes& with) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(begin), list.begin() + static_cast<std::ptrdiff_t>(end));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(begin), with.begin(), with.end());
  }

  // --- Edits that keep to the declaration's shape.

  // The body: the last brace group at the top level.
  static Nodes* find_body(Nodes& root) {
    for (std::size_t i = root.size(); i-- > 0;) {
      if (root[i].head.is_group(Delimiter::Brace)) return &root[i].children;
    }
    return nullptr;
  }

  bool mutate_declaration(Nodes& root, Nodes& body) {
    std::vector<FieldRange> fields = split_fields(body);
    std::size_t op = below(8);
    if (fields.empty() && op != 7) op = 0;
    if (op == 0) {  // a new field at a field boundary
      std::size_t at = below(fields.size() + 1);
      std::string text = field() + ",";
      if (at == fields.size() && !fields.empty() && !fields.back().comma) text = "," + text;
      replace(body, at == fields.size() ? body.size() : fields[at].begin,
              at == fields.size() ? body.size() : fields[at].begin, nodes_of(text));
      return true;
    }
    if (op == 7) return mutate_struct_options(root);
    const FieldRange f = fields[below(fields.size())];
    std::size_t with_comma = f.comma ? f.end + 1 : f.end;
    switch (op) {
      case 1:  // drop a field
        replace(body, f.begin, with_comma, {});
        return true;
      case 2: {  // repeat a field
        Nodes copy(body.begin() + static_cast<std::ptrdiff_t>(f.begin), body.begin() + static_cast<std::ptrdiff_t>(f.end));
        copy.push_back(nodes_of(",")[0]);
        replace(body, f.begin, f.begin, copy);
        return true;
      }
      case 3: {  // move a field to the front
        Nodes moved(body.begin() + static_cast<std::ptrdiff_t>(f.begin), body.begin() + static_cast<std::ptrdiff_t>(f.end));
        moved.push_back(nodes_of(",")[0]);
        replace(body, f.begin, with_comma, {});
        replace(body, 0, 0, moved);
        return true;
      }
      case 4: {  // new field options
        std::size_t at = find_at_sign(body, f);
        if (at == f.end) return false;
        bool has_options = at > f.begin && body[at - 1].head.is_group(Delimiter::Bracket);
        replace(body, has_options ? at - 1 : at, at, nodes_of(chance(6) ? "" : field_options()));
        return true;
      }
      case 5: {  // a new bit span
        std::size_t at = find_at_sign(body, f);
        if (at == f.end) return false;
        replace(body, at + 1, f.end, nodes_of(bit_span()));
        return true;
      }
      default: {  // a new field type
        std::size_t begin = find_type_start(body, f);
        std::size_t end = find_at_sign(body, f);
        if (begin >= end) return false;
        if (body[end - 1].head.is_group(Delimiter::Bracket)) --end;
        if (begin >= end) return false;
        replace(body, begin, end, nodes_of(type()));
        return true;
      }
    }
  }

  // The tokens between the storage group and the body (or `where`).
  bool mutate_struct_options(Nodes& root) {
    std::size_t storage = root.size();
    for (std::size_t i = 0; i + 1 < root.size(); ++i) {
      if (root[i].head.is_ident("struct")) {
        for (std::size_t j = i + 1; j < root.size(); ++j) {
          if (root[j].head.is_group(Delimiter::Parenthesis)) {
            storage = j;
            break;
          }
        }
        break;
      }
    }
    if (storage == root.size()) return false;
    std::size_t end = storage + 1;
    while (end < root.size() && !root[end].head.is_group(Delimiter::Brace) && !root[end].head.is_ident("where")) ++end;
    replace(root, storage + 1, end, nodes_of(chance(8) ? "" : struct_options()));
    return true;
  }

  // --- Edits of single token trees anywhere.

  bool mutate_tokens(Nodes& root) {
    std::vector<Place> places;
    collect_places(root, places);
    Place at = places[below(places.size())];
    Nodes& list = *at.list;
    bool on_node = at.index < list.size();
    switch (below(11)) {
      case 0:  // drop
        if (!on_node) return false;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at.index));
        return true;
      case 1: {  // duplicate
        if (!on_node) return false;
        Node copy = list[at.index];
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at.index), std::move(copy));
        return true;
      }
      case 2: {  // swap with another tree of the same list
        if (list.size() < 2 || !on_node) return false;
        std::size_t other = (at.index + 1 + below(list.size() - 1)) % list.size();
        std::swap(list[at.index], list[other]);
        return true;
      }
      case 3: {  // replace with any fragment
        if (!on_node) return false;
        replace(list, at.index, at.index + 1, pick_fragment());
        return true;
      }
      case 4:  // replace with a fragment of the same kind
        if (!on_node) return false;
        replace(list, at.index, at.index + 1, nodes_of(same_kind(list[at.index].head)));
        return true;
      case 5:  // insert a fragment
        replace(list, at.index, at.index, pick_fragment());
        return true;
      case 6: {  // wrap a run of trees in one or more groups
        std::size_t count = on_node ? 1 + below(std::min<std::size_t>(4, list.size() - at.index)) : 0;
        std::size_t layers = chance(4) ? 1 + below(16) : 1;
        wrap(list, at.index, count, layers);
        return true;
      }
      case 7: {  // unwrap a group
        if (!on_node || !list[at.index].head.is_group()) return false;
        Nodes children = std::move(list[at.index].children);
        replace(list, at.index, at.index + 1, children);
        return true;
      }
      case 8: {  // flip the spacing of punctuation
        if (!on_node || !list[at.index].head.is_punct()) return false;
        TokenTree& punct = list[at.index].head;
        punct.spacing = punct.spacing == syntax::Spacing::Joint ? syntax::Spacing::Alone : syntax::Spacing::Joint;
        return true;
      }
      case 9: {  // copy a subtree of the input to another place
        Place from = places[below(places.size())];
        if (from.index >= from.list->size()) return false;
        Node copy = (*from.list)[from.index];
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at.index), std::move(copy));
        return true;
      }
      default: {  // change a group's delimiter
        if (!on_node || !list[at.index].head.is_group()) return false;
        list[at.index].head.delimiter = pick_delimiter();
        return true;
      }
    }
  }

  // Text of the same kind as `tree`: a literal for a literal, a word or type
  // for an identifier, punctuation for punctuation, options for brackets.
  std::string same_kind(const TokenTree& tree) {
    switch (tree.kind) {
      case TokenKind::Literal: return literal();
      case TokenKind::Ident:
        switch (below(4)) {
          case 0: return pick(rng_, typed_options);
          case 1: return pick(rng_, plain_options);
          case 2: return pick(rng_, word_texts);
          default: return type();
        }
      case TokenKind::Punct: return pick(rng_, punct_texts);
      case TokenKind::Group: return tree.is_group(Delimiter::Bracket) ? field_options() : pick(rng_, group_texts);
    }
    return {};
  }

  Delimiter pick_delimiter() {
    static constexpr Delimiter choices[] = {Delimiter::Parenthesis, Delimiter::Bracket, Delimiter::Brace};
    return choices[below(3)];
  }

  void wrap(Nodes& list, std::size_t index, std::size_t count, std::size_t layers) {
    Nodes inner(std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(index)),
                std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(index + count)));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index), list.begin() + static_cast<std::ptrdiff_t>(index + count));
    for (std::size_t i = 0; i < layers; ++i) {
      bool invisible = chance(4);  // `$( ... )`
      Node group;
      group.head = TokenTree::group(invisible ? Delimiter::Parenthesis : pick_delimiter(), TokenStream(), syntax::call_site);
      group.children = std::move(inner);
      inner = Nodes();
      if (invisible) inner.push_back(Node{TokenTree::punct('$', syntax::Spacing::Alone, syntax::call_site), {}});
      inner.push_back(std::move(group));
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::make_move_iterator(inner.begin()),
                std::make_move_iterator(inner.end()));
  }

  std::minstd_rand rng_;
};

// Writes `text` into the fuzzer's buffer when it fits.
std::size_t emit(const std::string& text, std::uint8_t* data, std::size_t max_size) {
  if (text.empty() || text.size() > max_size) return 0;
  std::memcpy(data, text.data(), text.size());
  return text.size();
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  Mutator mutator(seed);
  Nodes root;
  // Bytes that do not lex (and now and then the rest too) get byte-level
  // edits, which also reach the lexer's corners.
  if (mutator.chance(8) || !lex_nodes(std::string_view(reinterpret_cast<const char*>(data), size), root)) {
    return LLVMFuzzerMutate(data, size, max_size);
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    Nodes mutant = root;
    std::size_t edits = 1 + mutator.below(4);
    bool changed = false;
    for (std::size_t i = 0; i < edits; ++i) changed = mutator.mutate(mutant) || changed;
    if (!changed) continue;
    std::size_t written = emit(syntax::to_string(to_stream(mutant)), data, max_size);
    if (written != 0) return written;
  }
  return LLVMFuzzerMutate(data, size, max_size);
}

// Splices a run of token trees of the second input into the first.
extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* data1, std::size_t size1,
                                                 const std::uint8_t* data2, std::size_t size2, std::uint8_t* out,
                                                 std::size_t max_out_size, unsigned int seed) {
  Mutator mutator(seed);
  Nodes first;
  Nodes second;
  if (!lex_nodes(std::string_view(reinterpret_cast<const char*>(data1), size1), first) ||
      !lex_nodes(std::string_view(reinterpret_cast<const char*>(data2), size2), second)) {
    return 0;
  }
  std::vector<Place> into;
  collect_places(first, into);
  std::vector<Place> from;
  collect_places(second, from);
  Place source = from[mutator.below(from.size())];
  Place target = into[mutator.below(into.size())];
  std::size_t available = source.list->size() - source.index;
  std::size_t count = std::min<std::size_t>(available, 1 + mutator.below(8));
  Nodes run(source.list->begin() + static_cast<std::ptrdiff_t>(source.index),
            source.list->begin() + static_cast<std::ptrdiff_t>(source.index + count));
  target.list->insert(target.list->begin() + static_cast<std::ptrdiff_t>(target.index), run.begin(), run.end());
  return emit(syntax::to_string(to_stream(first)), out, max_out_size);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::run_macro(data, size);
  return 0;
}
