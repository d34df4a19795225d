// Checks the element parsers against real Rust code:
//
//   syntax-check [-v] FILE.rs...
//
// Lexes each file and finds, by simple patterns over its tokens, fragments
// that real code has in the places the macro reads them: attributes,
// visibilities, generic parameter lists after `struct|enum|union|fn|impl|
// trait|type NAME`, where clauses, and types (struct and enum fields, tuple
// fields, fn parameters, return types, `type X =`, `const`/`static`/`let`
// annotations, casts, the types of `impl ... for ...`). Each fragment must parse,
// end where the surrounding code says it ends, and print back as written,
// spans included. Prints the files that fail to lex, counts tried/failed per
// element kind, and the failing fragments (the first 20 of each kind, all
// with -v). Macro invocation bodies are skipped: their tokens are no Rust
// syntax yet. Exits 1 when any fragment failed.
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "syntax/elements.hpp"
#include "syntax/lex.hpp"

namespace {

using namespace syntax;

enum Kind { KAttribute, KVisibility, KGenerics, KWhere, KType, KCount };
constexpr std::array<const char*, KCount> kind_names = {"attribute", "visibility", "generics", "where clause",
                                                         "type"};

struct Failure {
  Kind kind;
  std::string where;
  std::string message;
  std::string fragment;
};

struct Tally {
  std::array<std::size_t, KCount> tried{};
  std::array<std::size_t, KCount> failed{};
  std::vector<Failure> failures;
  std::size_t files = 0;
  std::vector<std::string> lex_failures;
};

bool read_file(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

// A first line `#!...` that is no inner attribute is blanked.
void drop_shebang(std::string& text) {
  if (text.compare(0, 2, "#!") != 0) return;
  std::size_t i = 2;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  if (i < text.size() && text[i] == '[') return;
  std::size_t end = text.find('\n');
  text.erase(0, end == std::string::npos ? text.size() : end);
}

bool is_punct(const TokenTree* t, char c) { return t && t->is_punct(c); }

class Checker {
 public:
  Checker(const char* path, const SourceMap& map, Tally& tally) : path_(path), map_(map), tally_(tally) {}

  // Every stream of the file, groups included, except macro bodies.
  void walk(const TokenStream& top) {
    struct Level {
      const TokenStream* stream;
      Span end;
      bool block;  // the file or a brace group, where items stand
    };
    std::vector<Level> work{{&top, call_site, true}};
    while (!work.empty()) {
      Level level = work.back();
      work.pop_back();
      scan(*level.stream, level.end, level.block);
      const TokenStream& s = *level.stream;
      for (std::size_t i = 0; i < s.size(); ++i) {
        if (!s[i].is_group()) continue;
        bool macro_body = i >= 2 && s[i - 1].is_punct('!') && s[i - 2].is_ident();
        bool macro_rules = i >= 3 && s[i - 1].is_ident() && s[i - 2].is_punct('!') && s[i - 3].is_ident("macro_rules");
        if (macro_body || macro_rules) continue;
        work.push_back({&s[i].stream, s[i].close, s[i].is_group(Delimiter::Brace)});
      }
    }
  }

 private:
  const char* path_;
  const SourceMap& map_;
  Tally& tally_;

  // A buffer over `s` standing at `at`: a fork of a cursor kept for each
  // stream, which only moves forward, so that reaching each position costs
  // nothing in a long stream.
  std::unordered_map<const TokenStream*, std::unique_ptr<Input>> cursors_;
  Input at(const TokenStream& s, Span end, std::size_t at) {
    std::unique_ptr<Input>& cursor = cursors_[&s];
    if (!cursor || cursor->mark() > at) cursor = std::make_unique<Input>(s, end);
    while (cursor->mark() < at && cursor->next_tree()) {
    }
    return cursor->fork();
  }

  std::string position(Span span) const {
    SourceLocation l = map_.location(span);
    return std::string(path_) + ":" + std::to_string(l.line) + ":" + std::to_string(l.column);
  }

  void fail(Kind kind, const TokenStream& s, std::size_t start, std::string message) {
    ++tally_.failed[kind];
    TokenStream fragment;
    for (std::size_t i = start; i < s.size() && i < start + 24; ++i) fragment.push(s[i]);
    std::string text = to_string(fragment);
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    if (text.size() > 160) text = text.substr(0, 160) + "...";
    tally_.failures.push_back({kind, position(s[start].error_span()), std::move(message), std::move(text)});
  }

  // The printed element must be the tokens it consumed, spans included.
  bool same_as_written(const TokenStream& printed, const TokenStream& consumed) {
    if (!first_difference(printed, consumed).empty()) return false;
    for (std::size_t i = 0; i < printed.size(); ++i) {
      if (!(printed[i].span == consumed[i].span)) return false;
    }
    return true;
  }

  // Runs one element parser at `start`; `ends` says whether the element
  // stopped where the code around it says it ends. Returns where it stopped
  // (or npos on failure).
  template <class Parse, class Ends>
  std::size_t check(Kind kind, const TokenStream& s, Span end, std::size_t start, Parse parse, Ends ends) {
    ++tally_.tried[kind];
    Input in = at(s, end, start);
    auto result = parse(in);
    if (!result) {
      fail(kind, s, start, result.error().message);
      return std::string::npos;
    }
    TokenStream printed;
    to_tokens(*result, printed);
    TokenStream consumed = in.tokens_since(start);
    bool bare_where = kind == KWhere && printed.empty() && consumed.size() == 1;  // prints as nothing
    if (!bare_where && !same_as_written(printed, consumed)) {
      fail(kind, s, start, "printed differently: " + to_string(printed));
      return std::string::npos;
    }
    if (!ends(in)) {
      std::string next = "<end>";
      if (const TokenTree* tree = in.peek_tree()) {
        TokenStream one;
        one.push(*tree);
        next = to_string(one).substr(0, 40);
      }
      fail(kind, s, start, "ended before `" + next + "`");
      return std::string::npos;
    }
    return in.mark();
  }

  static bool at_end_or(const Input& in, std::string_view puncts, bool brace = false, bool where = false) {
    const TokenTree* next = in.peek_tree();
    if (!next) return true;
    if (brace && next->is_group(Delimiter::Brace)) return true;
    if (where && next->is_ident("where")) return true;
    return next->is_punct() && puncts.find(next->punct_char()) != std::string_view::npos;
  }

  std::size_t check_type(const TokenStream& s, Span end, std::size_t start, std::string_view puncts, bool brace = false,
                         bool where = false) {
    return check(KType, s, end, start, [](Input& in) { return parse_type(in); },
                 [&](const Input& in) { return at_end_or(in, puncts, brace, where); });
  }

  // Fields `attrs vis name: Type,` of a brace group.
  void named_fields(const TokenTree& group) {
    Input in(group.stream, group.close);
    while (!in.is_empty()) {
      if (!parse_outer_attributes(in) || !parse_visibility(in)) return;
      if (!in.parse_any_ident() || !in.peek_punct(":") || in.peek_punct("::")) return;
      (void)in.parse_punct(":");
      std::size_t stop = check_type(group.stream, group.close, in.mark(), ",");
      if (stop == std::string::npos) return;
      while (in.mark() < stop) in.next_tree();
      if (!in.is_empty()) (void)in.parse_punct(",");
    }
  }

  // Fields `attrs vis Type,` of a parenthesis group.
  void tuple_fields(const TokenTree& group) {
    Input in(group.stream, group.close);
    while (!in.is_empty()) {
      if (!parse_outer_attributes(in) || !parse_visibility(in)) return;
      std::size_t stop = check_type(group.stream, group.close, in.mark(), ",");
      if (stop == std::string::npos) return;
      while (in.mark() < stop) in.next_tree();
      if (!in.is_empty()) (void)in.parse_punct(",");
    }
  }

  // Variants `attrs Name {fields} | (fields) | = discriminant,` of an enum.
  void variants(const TokenTree& group) {
    const TokenStream& s = group.stream;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      bool starts = i == 0 || s[i - 1].is_punct(',') || s[i - 1].is_group(Delimiter::Bracket);
      if (!starts || !s[i].is_ident()) continue;
      if (s[i + 1].is_group(Delimiter::Brace)) named_fields(s[i + 1]);
      if (s[i + 1].is_group(Delimiter::Parenthesis)) tuple_fields(s[i + 1]);
    }
  }

  // fn parameters `pattern: Type`, for the patterns `name`, `mut name`, `_`.
  void parameters(const TokenTree& group) {
    const TokenStream& s = group.stream;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      bool starts = i == 0 || s[i - 1].is_punct(',') || s[i - 1].is_group(Delimiter::Bracket) ||
                    (s[i - 1].is_ident("mut") && (i == 1 || s[i - 2].is_punct(',') || s[i - 2].is_group()));
      if (!starts || !s[i].is_ident() || s[i].is_ident("mut")) continue;
      if (!s[i + 1].is_punct(':') || s[i + 1].spacing == Spacing::Joint) continue;
      check_type(s, group.close, i + 2, ",");
    }
  }

  void scan(const TokenStream& s, Span end, bool block) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const TokenTree& t = s[i];
      const TokenTree* next = i + 1 < s.size() ? &s[i + 1] : nullptr;
      const TokenTree* next2 = i + 2 < s.size() ? &s[i + 2] : nullptr;
      if (t.is_punct('#') && next && next->is_group(Delimiter::Bracket)) {
        check(KAttribute, s, end, i, [](Input& in) { return parse_outer_attributes(in); },
              [](const Input&) { return true; });
      } else if (t.is_punct('#') && is_punct(next, '!') && next2 && next2->is_group(Delimiter::Bracket)) {
        check(KAttribute, s, end, i, [](Input& in) { return parse_inner_attributes(in); },
              [](const Input&) { return true; });
      } else if (t.is_ident("pub")) {
        bool restricted = next && next->is_group(Delimiter::Parenthesis) && !next->stream.empty() &&
                          (next->stream[0].is_ident("in") ||
                           (next->stream.size() == 1 && (next->stream[0].is_ident("crate") ||
                                                         next->stream[0].is_ident("self") ||
                                                         next->stream[0].is_ident("super"))));
        std::size_t expected = i + (restricted ? 2 : 1);
        check(KVisibility, s, end, i, [](Input& in) { return parse_visibility(in); },
              [&](const Input& in) { return in.mark() == expected; });
      } else if (t.is_ident("where")) {
        check(KWhere, s, end, i, [](Input& in) { return parse_where_clause(in); },
              [](const Input& in) { return at_end_or(in, ";=", true); });
      } else if (t.is_punct('-') && t.spacing == Spacing::Joint && is_punct(next, '>') && i > 0 &&
                 s[i - 1].is_group(Delimiter::Parenthesis)) {
        // `fn f() -> T {`, `Fn() -> T,`, `Fn() -> T + Send`, `<fn() -> T as Trait>`
        check(KType, s, end, i + 2, [](Input& in) { return parse_type(in); },
              [](const Input& in) { return in.peek_keyword("as") || at_end_or(in, ";,>=+", true, true); });
      } else if ((t.is_ident("const") || t.is_ident("static")) && next && next->is_ident() && is_punct(next2, ':') &&
                 next2->spacing == Spacing::Alone) {
        check_type(s, end, i + 3, "=;,>");  // an item, or a const parameter
      } else if (t.is_ident("as") && next && !next->is_ident("_")) {
        cast(s, i + 1);
      } else if (t.is_ident("let") && next && next->is_ident() && is_punct(next2, ':') &&
                 next2->spacing == Spacing::Alone) {
        check_type(s, end, i + 3, "=;");
      } else if (t.is_ident("fn") && next && next->is_ident()) {
        item(s, end, i, true);
      } else if ((t.is_ident("struct") || t.is_ident("enum") || t.is_ident("union") || t.is_ident("trait") ||
                  t.is_ident("type")) &&
                 next && next->is_ident() && (i == 0 || !s[i - 1].is_punct('\''))) {
        item(s, end, i, false);
      } else if (t.is_ident("impl") && (i == 0 || !s[i - 1].is_punct('&'))) {
        impl_header(s, end, i, block);
      }
    }
  }

  // The type of a cast takes no `+` chain (`x as u32 + 1`): it is checked
  // in the tokens before the first `+` (or `,`, `;`, `{...}`) outside `<...>`,
  // and may end anywhere.
  void cast(const TokenStream& s, std::size_t start) {
    TokenStream fragment;
    int angles = 0;  // `+` inside `<...>` belongs to a generic argument
    auto ends = [&](const TokenTree& t) {
      return t.is_group(Delimiter::Brace) || t.is_punct(';') || (angles <= 0 && (t.is_punct('+') || t.is_punct(',')));
    };
    for (std::size_t k = start; k < s.size() && !ends(s[k]); ++k) {
      if (s[k].is_punct('<')) ++angles;
      if (s[k].is_punct('>') && !(k > 0 && s[k - 1].is_punct('-'))) --angles;
      fragment.push(s[k]);
    }
    check(KType, fragment, s[s.size() - 1].span, 0, [](Input& in) { return parse_type(in); },
          [](const Input&) { return true; });
  }

  // A generic parameter list at `at` when one stands there: where it ends
  // (npos when it failed), or `at` itself.
  std::size_t generics_at(const TokenStream& s, Span end, std::size_t at) {
    if (at >= s.size() || !s[at].is_punct('<')) return at;
    return check(
        KGenerics, s, end, at, [](Input& in) { return parse_generics(in); }, [](const Input&) { return true; });
  }

  // `fn|struct|enum|union|trait|type NAME <generics>? ...`
  void item(const TokenStream& s, Span end, std::size_t i, bool is_fn) {
    std::size_t after = generics_at(s, end, i + 2);
    if (after == std::string::npos) return;
    if (after >= s.size()) return;
    const std::string& word = s[i].text;
    const TokenTree& body = s[after];
    if (is_fn) {
      if (body.is_group(Delimiter::Parenthesis)) parameters(body);
    } else if (word == "type") {
      if (s[after].is_punct('=')) check_type(s, end, after + 1, ";", false, true);
    } else if (word == "struct" || word == "union") {
      if (body.is_group(Delimiter::Parenthesis)) tuple_fields(body);
      std::size_t k = after;
      while (k < s.size() && !s[k].is_group(Delimiter::Brace) && !s[k].is_punct(';')) ++k;
      if (k < s.size() && s[k].is_group(Delimiter::Brace)) named_fields(s[k]);
    } else if (word == "enum") {
      std::size_t k = after;
      while (k < s.size() && !s[k].is_group(Delimiter::Brace)) ++k;
      if (k < s.size()) variants(s[k]);
    }
  }

  // `impl <generics>? Type (for Type)? {` (not `impl !Trait`, `impl const`).
  void impl_header(const TokenStream& s, Span end, std::size_t i, bool block) {
    std::size_t after = generics_at(s, end, i + 1);
    if (after == std::string::npos) return;
    if (after >= s.size() || s[after].is_punct('!') || s[after].is_ident("const") || s[after].is_ident("unsafe"))
      return;
    // An `impl Trait` type elsewhere (argument or return position) is a type of its own.
    bool header = i == 0 ? block : s[i - 1].is_group(Delimiter::Brace) || s[i - 1].is_punct(';') ||
                  s[i - 1].is_group(Delimiter::Bracket) || s[i - 1].is_ident("unsafe") ||
                  s[i - 1].is_ident("default") || s[i - 1].is_ident("pub");
    if (!header) return;
    // The trait (or the type) of the header, then the type after `for`.
    std::size_t stop = check(
        KType, s, end, after, [](Input& in) { return parse_type(in); },
        [](const Input& in) { return in.peek_keyword("for") || at_end_or(in, "", true, true); });
    if (stop != std::string::npos && stop < s.size() && s[stop].is_ident("for")) {
      check_type(s, end, stop + 1, "", true, true);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  bool verbose = false;
  Tally tally;
  for (int a = 1; a < argc; ++a) {
    std::string_view arg = argv[a];
    if (arg == "-v") {
      verbose = true;
      continue;
    }
    std::string text;
    if (!read_file(argv[a], text)) {
      tally.lex_failures.push_back(std::string(arg) + ": cannot read");
      continue;
    }
    drop_shebang(text);
    ++tally.files;
    SourceMap map;
    Result<TokenStream> tokens = lex(text, map);
    if (!tokens) {
      SourceLocation l = map.location(tokens.error().start);
      tally.lex_failures.push_back(std::string(arg) + ":" + std::to_string(l.line) + ":" + std::to_string(l.column) +
                                   ": " + tokens.error().message);
      continue;
    }
    Checker(argv[a], map, tally).walk(*tokens);
  }
  std::size_t failed = 0;
  std::array<std::size_t, KCount> shown{};
  for (const Failure& f : tally.failures) {
    if (!verbose && shown[f.kind]++ >= 20) continue;
    std::printf("%s: %s: %s\n    %s\n", f.where.c_str(), kind_names[f.kind], f.message.c_str(), f.fragment.c_str());
  }
  for (const std::string& l : tally.lex_failures) std::printf("lex: %s\n", l.c_str());
  std::printf("%zu files, %zu not lexed\n", tally.files, tally.lex_failures.size());
  std::printf("%-14s %10s %8s\n", "element", "tried", "failed");
  for (std::size_t k = 0; k < KCount; ++k) {
    std::printf("%-14s %10zu %8zu\n", kind_names[k], tally.tried[k], tally.failed[k]);
    failed += tally.failed[k];
  }
  return failed == 0 ? 0 : 1;
}
