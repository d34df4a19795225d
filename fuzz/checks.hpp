// The properties every fuzz target checks, shared by the targets. A failed
// check prints what it saw and aborts, which libFuzzer reports as a crash and
// saves the input for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib.hpp"
#include "syntax/lex.hpp"
#include "syntax/tokens.hpp"

namespace fuzz {

inline std::string describe(const syntax::TokenTree& tree) {
  using syntax::Delimiter;
  using syntax::TokenKind;
  switch (tree.kind) {
    case TokenKind::Ident: return "identifier `" + tree.text + "`";
    case TokenKind::Literal: return "literal `" + tree.text + "`";
    case TokenKind::Punct:
      return "punctuation `" + tree.text + (tree.spacing == syntax::Spacing::Joint ? "` (joint)" : "` (alone)");
    case TokenKind::Group:
      switch (tree.delimiter) {
        case Delimiter::Parenthesis: return "group ( )";
        case Delimiter::Brace: return "group { }";
        case Delimiter::Bracket: return "group [ ]";
        case Delimiter::None: return "invisible group";
      }
  }
  return "?";
}

[[noreturn]] inline void fail(std::string_view what, std::string_view input, std::string_view detail = {}) {
  std::fprintf(stderr, "\n==== fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  std::fprintf(stderr, "---- input (%zu bytes):\n%.*s\n----\n", input.size(), static_cast<int>(input.size()),
               input.data());
  std::abort();
}

// Whether text can show the spacing of the punctuation at `i`: joint
// punctuation prints glued to what follows, which lexes back as joint only
// when that is punctuation too (or, for `'`, the identifier of a lifetime).
inline bool spacing_shows_in_text(const syntax::TokenStream& stream, std::size_t i) {
  if (i + 1 >= stream.size()) return false;
  const syntax::TokenTree& next = stream[i + 1];
  return next.is_punct() || (stream[i].is_punct('\'') && next.is_ident());
}

enum class Spacing { Compared, AsText };

// Compares two streams token by token (kind, text, spacing of punctuation,
// delimiter of groups), spans aside; with Spacing::AsText, `a`'s spacing only
// where text can show it. Iterative, so any depth is fine. Returns an empty
// string when they are the same, else where they first differ.
inline std::string difference(const syntax::TokenStream& a, const syntax::TokenStream& b,
                              Spacing spacing = Spacing::Compared) {
  struct Frame {
    const syntax::TokenStream* a;
    const syntax::TokenStream* b;
    std::size_t i;
  };
  auto length_difference = [](const syntax::TokenStream& x, const syntax::TokenStream& y, std::size_t depth) {
    return "streams of different length at depth " + std::to_string(depth) + ": " + std::to_string(x.size()) +
           " vs " + std::to_string(y.size()) + " token trees";
  };
  if (a.size() != b.size()) return length_difference(a, b, 0);
  std::vector<Frame> stack{{&a, &b, 0}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.i >= top.a->size()) {
      stack.pop_back();
      continue;
    }
    const syntax::TokenTree& x = (*top.a)[top.i];
    const syntax::TokenTree& y = (*top.b)[top.i];
    ++top.i;
    bool same = x.kind == y.kind && x.text == y.text;
    if (same && x.kind == syntax::TokenKind::Punct &&
        (spacing == Spacing::Compared || spacing_shows_in_text(*top.a, top.i - 1))) {
      same = x.spacing == y.spacing;
    }
    if (same && x.kind == syntax::TokenKind::Group) same = x.delimiter == y.delimiter;
    if (!same) {
      return "at depth " + std::to_string(stack.size() - 1) + ", token " + std::to_string(top.i - 1) + ": " +
             describe(x) + " vs " + describe(y);
    }
    if (x.kind == syntax::TokenKind::Group) {
      if (x.stream.size() != y.stream.size()) return length_difference(x.stream, y.stream, stack.size());
      stack.push_back(Frame{&x.stream, &y.stream, 0});
    }
  }
  return {};
}

// Every token tree of a lexed stream carries a span of the map (not the call
// site), and so do a group's delimiters.
inline bool all_spans_recorded(const syntax::TokenStream& stream, const syntax::SourceMap& map) {
  auto recorded = [&](syntax::Span s) { return s.id != 0 && map.location(s).line != 0; };
  bool all = true;
  syntax::for_each_tree(stream, [&](const syntax::TokenTree& tree) {
    all = all && recorded(tree.span) && (!tree.is_group() || (recorded(tree.open) && recorded(tree.close)));
  });
  return all;
}

// Printing a stream and lexing the text again gives the same tokens.
inline void check_round_trip(const syntax::TokenStream& tokens, std::string_view input, std::string_view what,
                             Spacing spacing = Spacing::Compared) {
  std::string printed = syntax::to_string(tokens);
  syntax::SourceMap map;
  syntax::Result<syntax::TokenStream> again = syntax::lex(printed, map);
  if (!again) {
    fail(std::string(what) + ": printed text does not lex", input,
         "printed:\n" + printed + "\nlex error: " + again.error().message);
  }
  std::string diff = difference(tokens, *again, spacing);
  if (!diff.empty()) fail(std::string(what) + ": printed text lexes into other tokens", input, "printed:\n" + printed + "\n" + diff);
}

// The output of the macro is either exactly one compile error triple
// (`compile_error`, a lone `!`, a brace group holding one string literal) or
// an expansion: a struct definition and impls, ending with an impl's body.
inline void check_macro_output(const syntax::TokenStream& out, std::string_view input) {
  if (out.empty()) fail("the macro returned no tokens", input);
  if (out[0].is_ident("compile_error")) {
    if (out.size() != 3) fail("a compile error is not exactly three token trees", input, std::to_string(out.size()) + " token trees");
    const syntax::TokenTree& bang = out[1];
    if (!bang.is_punct('!') || bang.spacing != syntax::Spacing::Alone) fail("compile_error is not followed by a lone `!`", input, describe(bang));
    const syntax::TokenTree& group = out[2];
    if (!group.is_group(syntax::Delimiter::Brace) || group.stream.size() != 1 || !group.stream[0].is_literal()) {
      fail("the compile error's message is not one literal in braces", input, describe(group));
    }
    const std::string& message = group.stream[0].text;
    if (message.size() < 3 || message.front() != '"' || message.back() != '"') {
      fail("the compile error's message is not a non-empty string literal", input, message);
    }
    return;
  }
  // An expansion ends with the body of its last impl, never with a compile
  // error after it. (Names may be `compile_error`: `struct compile_error(u8) {}`.)
  bool has_struct = false;
  bool has_impl = false;
  for (const syntax::TokenTree& tree : out) {
    has_struct = has_struct || tree.is_ident("struct");
    has_impl = has_impl || tree.is_ident("impl");
  }
  if (!has_struct || !has_impl) fail("an expansion without struct definition or impl", input, syntax::to_string(out));
  std::size_t n = out.size();
  if (!out[n - 1].is_group(syntax::Delimiter::Brace)) fail("an expansion that does not end with an impl body", input);
  if (n >= 3 && out[n - 3].is_ident("compile_error") && out[n - 2].is_punct('!')) {
    fail("an expansion followed by a compile error", input);
  }
}

// Text cannot hold invisible groups (what the compiler hands over for a
// declarative macro's `$t:ty`), so the macro targets read `$( ... )`, a `$`
// right before a parenthesis group, as one. `Invisible::Make` turns those into
// invisible groups; `Invisible::Flatten` replaces every invisible group by its
// contents, as the printer does. Recursive: fuzz inputs are short.
enum class Invisible { Make, Flatten };

inline syntax::TokenStream convert_invisible(const syntax::TokenStream& in, Invisible how) {
  std::vector<syntax::TokenTree> trees;
  trees.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const syntax::TokenTree& tree = in[i];
    if (how == Invisible::Make && tree.is_punct('$') && i + 1 < in.size() &&
        in[i + 1].is_group(syntax::Delimiter::Parenthesis)) {
      const syntax::TokenTree& group = in[++i];
      // Punctuation before the marker was joined to it, not to the group.
      if (!trees.empty() && trees.back().is_punct()) trees.back().spacing = syntax::Spacing::Alone;
      trees.push_back(syntax::TokenTree::group(syntax::Delimiter::None, convert_invisible(group.stream, how),
                                               group.span, group.open, group.close));
    } else if (how == Invisible::Flatten && tree.is_group(syntax::Delimiter::None)) {
      syntax::TokenStream contents = convert_invisible(tree.stream, how);
      trees.insert(trees.end(), contents.begin(), contents.end());
    } else {
      trees.push_back(tree);
      if (tree.is_group()) trees.back().stream = convert_invisible(tree.stream, how);
    }
  }
  syntax::TokenStream out;
  out.reserve(trees.size());
  for (syntax::TokenTree& tree : trees) out.push(std::move(tree));
  return out;
}

// Lexes the bytes; when they lex, runs the macro twice and checks its output.
// Exceptions are not caught: one that escapes the macro aborts the run.
inline void run_macro(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  syntax::SourceMap map;
  syntax::Result<syntax::TokenStream> lexed = syntax::lex(text, map);
  if (!lexed) return;
  bool invisible = text.find('$') != std::string_view::npos;
  syntax::TokenStream tokens = invisible ? convert_invisible(*lexed, Invisible::Make) : *lexed;
  syntax::TokenStream out = morvane::bitfield(tokens);
  check_macro_output(out, text);
  std::string diff = difference(out, morvane::bitfield(tokens));
  if (!diff.empty()) fail("two runs of the macro on the same input differ", text, diff);
  // Copied user tokens keep the spacing they had in the input, e.g. the `+`
  // of `T +@ 0`, which text cannot show before the expansion's next token.
  check_round_trip(invisible ? convert_invisible(out, Invisible::Flatten) : out, text, "macro output", Spacing::AsText);
}

}  // namespace fuzz
