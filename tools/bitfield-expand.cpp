// Command-line driver for tests, benchmarks and debugging:
//
//   bitfield-expand lex FILE          one token per line, with its position
//   bitfield-expand expand FILE       the expansion of the declaration in FILE
//   bitfield-expand roundtrip FILE... lex, print and lex again, token by token
//
// FILE holds the macro's input (what stands between the braces of
// `bitfield! { ... }`), or a whole `bitfield! { ... }` invocation.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "generate.hpp"
#include "parse.hpp"
#include "syntax/lex.hpp"

namespace {

using syntax::Delimiter;
using syntax::SourceMap;
using syntax::Span;
using syntax::TokenKind;
using syntax::TokenStream;
using syntax::TokenTree;

// Sets text only on success; on failure the caller's string keeps its old value.
bool read_file(const char* path, std::string& text) {
  // Binary mode keeps line endings as they are in the file, so the lexer sees the same bytes on
  // every platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // The test is on the input, not on buffer: inserting an empty file sets the fail bit of buffer
  // alone, so an empty file reads as empty text and succeeds.
  if (in.bad()) return false;
  text = buffer.str();
  return true;
}

std::string position(const SourceMap& map, Span span) {
  syntax::SourceLocation at = map.location(span);
  return std::to_string(at.line) + ":" + std::to_string(at.column);
}

const char* delimiter_name(Delimiter d, bool open) {
  switch (d) {
    case Delimiter::Parenthesis: return open ? "(" : ")";
    case Delimiter::Bracket: return open ? "[" : "]";
    case Delimiter::Brace: return open ? "{" : "}";
    case Delimiter::None: return open ? "<invisible" : "invisible>";
  }
  // Reached only by a value outside the four enumerators.
  return "";
}

// Reports its own failures on stderr, so callers only have to return or move on. The map has to
// outlive this call because later positions are looked up in it, and it also places the lex error
// itself.
bool lex_file(const char* path, SourceMap& map, TokenStream& tokens) {
  std::string text;
  if (!read_file(path, text)) {
    std::cerr << path << ": cannot read the file\n";
    return false;
  }
  syntax::Result<TokenStream> lexed = syntax::lex_file(text, map);
  if (!lexed) {
    std::cerr << path << ":" << position(map, lexed.error().start) << ": " << lexed.error().message << "\n";
    return false;
  }
  tokens = lexed.take();
  return true;
}

// Walks the token tree with an explicit stack instead of recursion, so deep nesting does not use
// up the call stack. The levels point into tokens, which must stay unchanged during the walk.
int print_tokens(const char* path) {
  SourceMap map;
  TokenStream tokens;
  if (!lex_file(path, map, tokens)) return 1;
  struct Level {
    const TokenStream* stream;
    std::size_t next;
    const TokenTree* group;
  };
  std::vector<Level> stack{Level{&tokens, 0, nullptr}};
  std::string out;
  while (!stack.empty()) {
    Level& level = stack.back();
    std::string indent((stack.size() - 1) * 2, ' ');
    if (level.next == level.stream->size()) {
      if (const TokenTree* g = level.group) {
        // Only the bottom level has no group, so here the stack holds at least two levels and
        // indent at least two spaces. Dropping two lines the closing delimiter up with its opening
        // line: for `a(b)`, `b` is indented by two and both parentheses by none.
        out += indent.substr(2) + "group " + delimiter_name(g->delimiter, false) + " " + position(map, g->close) + "\n";
      }
      stack.pop_back();
      continue;
    }
    // The index moves on before a group is entered, so the walk resumes after the group once its
    // level is popped.
    const TokenTree& t = (*level.stream)[level.next++];
    switch (t.kind) {
      case TokenKind::Ident: out += indent + "ident " + t.text; break;
      case TokenKind::Literal: out += indent + "literal " + t.text; break;
      case TokenKind::Punct:
        out += indent + "punct " + t.text + (t.spacing == syntax::Spacing::Joint ? " joint" : " alone");
        break;
      case TokenKind::Group: out += indent + "group " + delimiter_name(t.delimiter, true); break;
    }
    out += " " + position(map, t.kind == TokenKind::Group ? t.open : t.span) + "\n";
    // The push may reallocate the stack and leave level dangling, so it comes last. The pointers
    // to t stay good because they refer to the token tree, not the stack.
    if (t.is_group()) stack.push_back(Level{&t.stream, 0, &t});
  }
  std::cout << out;
  return 0;
}

int expand(const char* path) {
  SourceMap map;
  TokenStream tokens;
  if (!lex_file(path, map, tokens)) return 1;
  // Unwraps a whole invocation only when it is exactly three tokens, with any delimiter; other
  // input goes to the parser as it stands.
  if (tokens.size() == 3 && tokens[0].is_ident("bitfield") && tokens[1].is_punct('!') && tokens[2].is_group()) {
    // The inner stream belongs to an element of tokens, so it is copied out before the assignment
    // replaces that element.
    TokenStream input = tokens[2].stream;
    tokens = input;
  }
  syntax::Result<morvane::Struct> declaration = morvane::parse_declaration(tokens);
  if (!declaration) {
    std::cout << position(map, declaration.error().start) << ": " << declaration.error().message << "\n";
    return 1;
  }
  std::cout << syntax::to_string(morvane::expand(*declaration)) << "\n";
  return 0;
}

// A failing file does not stop the rest. With three files, one that does not lex and one that
// prints differently, the summary is "3 files, 2 lexed, 1 round-tripped" and the result is 1.
int roundtrip(int count, char** paths) {
  int lexed = 0, round_tripped = 0;
  for (int i = 0; i < count; ++i) {
    SourceMap map;
    TokenStream tokens;
    if (!lex_file(paths[i], map, tokens)) continue;
    ++lexed;
    std::string printed = syntax::to_string(tokens);
    // The second lexing gets its own map, so its error positions refer to the printed text, not to
    // the file.
    SourceMap again_map;
    syntax::Result<TokenStream> again = syntax::lex(printed, again_map);
    if (!again) {
      std::cerr << paths[i] << ": the printed text does not lex, at " << position(again_map, again.error().start)
                << ": " << again.error().message << "\n";
      continue;
    }
    std::string difference = syntax::first_difference(*again, tokens);
    if (!difference.empty()) {
      std::cerr << paths[i] << ": the printed text lexes differently: " << difference << "\n";
      continue;
    }
    ++round_tripped;
  }
  std::cout << count << " files, " << lexed << " lexed, " << round_tripped << " round-tripped\n";
  return round_tripped == count ? 0 : 1;
}

int usage() {
  std::cerr << "usage: bitfield-expand lex FILE\n"
               "       bitfield-expand expand FILE\n"
               "       bitfield-expand roundtrip FILE...\n";
  return 2;
}

}  // namespace

// Exit status: 0 for success, 1 when an input fails, 2 for wrong usage, 3 for an exception.
int main(int argc, char** argv) {
  try {
    if (argc < 3) return usage();
    std::string command = argv[1];
    if (command == "lex" && argc == 3) return print_tokens(argv[2]);
    if (command == "expand" && argc == 3) return expand(argv[2]);
    if (command == "roundtrip") return roundtrip(argc - 2, argv + 2);
    return usage();
  } catch (const std::exception& e) {
    std::cerr << "bitfield-expand: internal failure: " << e.what() << "\n";
    return 3;
  }
}
