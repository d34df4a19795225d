// Structure-aware fuzzing of the macro. The mutator lexes the input (a
// declaration), edits it token tree by token tree (drop, duplicate, swap,
// replace or insert grammar fragments, wrap in groups, unwrap groups, flip
// spacing, copy subtrees) and prints it back, so that mutants stay close to
// the grammar and reach the field options and bit spans. The checks are those
// of macro_fuzz.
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

// Grammar fragments that mutations splice in.
const char* const fragment_texts[] = {
    // punctuation of the grammar and around it
    "@", "..", "..=", ";", ",", ":", "::", "#", "!", "<", ">", "=", "-", "&", "*", "->", "+", "?", "'a", "'static",
    // field options and groups
    "[]", "[read_only]", "[ro]", "[write_only]", "[wo]", "[get u16]", "[set u8]", "[try_get Mode]",
    "[try_set Mode]", "[try_both Mode]", "[try u8]", "[unsafe_get u8]", "[unsafe_set u8]", "[unsafe_both u8]",
    "[unsafe u8]", "[u16]", "[get u8, set u16,]", "[ro, get u8]", "[wo, set u8]", "[get]", "[,]", "()", "{}",
    "(u32)", "(pub u32)", "#[doc = \"d\"]", "#[derive(Clone, Copy)]", "#![allow(x)]", "/// doc\n", "//! inner\n",
    // option words and keywords
    "get", "set", "try_get", "try_set", "try_both", "try", "unsafe_get", "unsafe_set", "unsafe_both", "unsafe",
    "read_only", "ro", "write_only", "wo", "Debug", "FromRaw", "IntoRaw", "DerefRaw", "struct", "pub",
    "pub(crate)", "pub(super)", "pub(in crate::a)", "where", "where T: Copy", "crate", "self", "super", "in",
    "fn", "for", "impl", "dyn", "extern", "_", "r#type", "type", "Self", "enum", "x",
    // types
    "u8", "u16", "u32", "u64", "bool", "Mode", "T", "Vec<u8>", "&'a str", "&mut [u8]", "[u8; 4]", "(u8, u16)",
    "fn(u8) -> u16", "unsafe extern \"C\" fn()", "for<'a> fn(&'a u8)", "<T as Tr>::A", "dyn Fn() + Send",
    "impl Copy + 'a", "*const u8", "*mut u8", "!", "::core::primitive::u8", "Option<Option<u8>>",
    "Wrap<{ 1 + 2 }>", "S<Item = u8>", "m!(x)", "<T>", "<'a, T: Copy = u8, const N: usize = 3>",
    // literals
    "0", "1", "4", "7", "8", "31", "32", "64", "-1", "-1.5", "0x10", "1u8", "1.5", "1e3", "'x'", "b'x'", "\"s\"",
    "r#\"raw\"#", "b\"bytes\"", "c\"c\"", "true", "false", "18446744073709551616",
    // whole fields
    "a: u8 @ 0", "b: bool @ 1..2", "c: u8 [ro] @ 3..=4", "d: u16 @ 5; 3", "e: u32 @ ..", "pub f: u8 [try u8] @ 0..8",
};

struct Dictionary {
  std::vector<Nodes> fragments;
  Dictionary() {
    for (const char* text : fragment_texts) {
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

class Mutator {
 public:
  explicit Mutator(unsigned seed) : rng_(seed) {}

  std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  bool chance(unsigned one_in) { return below(one_in) == 0; }

  // One edit of the tree; false when the chosen edit did not apply.
  bool mutate(Nodes& root) {
    std::vector<Place> places;
    collect_places(root, places);
    Place at = places[below(places.size())];
    Nodes& list = *at.list;
    bool on_node = at.index < list.size();
    switch (below(10)) {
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
      case 3: {  // replace with a fragment
        if (!on_node) return false;
        const Nodes& fragment = pick_fragment();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at.index));
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at.index), fragment.begin(), fragment.end());
        return true;
      }
      case 4: {  // insert a fragment
        const Nodes& fragment = pick_fragment();
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at.index), fragment.begin(), fragment.end());
        return true;
      }
      case 5: {  // wrap a run of trees in one or more groups
        std::size_t count = on_node ? 1 + below(std::min<std::size_t>(4, list.size() - at.index)) : 0;
        std::size_t layers = chance(4) ? 1 + below(16) : 1;
        wrap(list, at.index, count, layers);
        return true;
      }
      case 6: {  // unwrap a group
        if (!on_node || !list[at.index].head.is_group()) return false;
        Nodes children = std::move(list[at.index].children);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at.index));
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at.index), children.begin(), children.end());
        return true;
      }
      case 7: {  // flip the spacing of punctuation
        if (!on_node || !list[at.index].head.is_punct()) return false;
        TokenTree& punct = list[at.index].head;
        punct.spacing = punct.spacing == syntax::Spacing::Joint ? syntax::Spacing::Alone : syntax::Spacing::Joint;
        return true;
      }
      case 8: {  // copy a subtree of the input to another place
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

  const Nodes& pick_fragment() {
    const std::vector<Nodes>& all = dictionary().fragments;
    return all[below(all.size())];
  }

 private:
  Delimiter pick_delimiter() {
    static constexpr Delimiter choices[] = {Delimiter::Parenthesis, Delimiter::Bracket, Delimiter::Brace};
    return choices[below(3)];
  }

  void wrap(Nodes& list, std::size_t index, std::size_t count, std::size_t layers) {
    Nodes inner(std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(index)),
                std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(index + count)));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index), list.begin() + static_cast<std::ptrdiff_t>(index + count));
    for (std::size_t i = 0; i < layers; ++i) {
      Node group;
      group.head = TokenTree::group(pick_delimiter(), TokenStream(), syntax::call_site);
      group.children = std::move(inner);
      inner = Nodes();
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
