/*
 * Turns Rust source text into token streams, prints streams back as text and finds the first place
 * where two streams differ. Text first loses the CR of its CRLF pairs, then one left-to-right pass
 * checks it as UTF-8 and picks a scanning method from the class of the next character. The
 * scanning methods share one cursor and a stack of open groups: tokens go into the innermost
 * group, and a closed group becomes a token of the one around it. Any error unwinds the whole pass
 * and comes back as a single value. Printer and comparison walk nested groups with stacks of their
 * own instead of recursion, so deep nesting does not use up the call stack there.
 */
#include "lex.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace syntax {
namespace {

// ---------------------------------------------------------------------------
// Characters

struct CodeRange {
  // Both ends belong to the range, so a single character has `lo` equal to `hi`.
  char32_t lo;
  char32_t hi;
};
#include "unicode_tables.inc"

// Binary search, so the ranges must be sorted in ascending order and must not overlap. The
// candidates are always the half-open interval from `lo` to `hi`; an empty interval means that `c`
// lies in a gap.
template <std::size_t N>
bool in_table(const CodeRange (&table)[N], char32_t c) {
  std::size_t lo = 0, hi = N;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (table[mid].hi < c) {
      lo = mid + 1;
    } else if (table[mid].lo > c) {
      hi = mid;
    } else {
      return true;
    }
  }
  return false;
}

// What an ASCII character starts. The lexer dispatches on this table; every
// byte of 0x80 and above is decoded and classified as whitespace or
// identifier character.
enum class Starts : std::uint8_t { Nothing, Space, Ident, Digit, Punct, Open, Close, Quote, DoubleQuote, NonAscii };

// Built at compile time. The `of()` initializer zeroes the array first because a constexpr
// constructor may need every element initialized, and the loops then overwrite it. Later loops
// replace the defaults set by the first one, so that one has to stay first.
struct StartTable {
  Starts of[256];
  constexpr StartTable() : of() {
    for (int c = 0; c < 256; ++c) of[c] = c < 0x80 ? Starts::Nothing : Starts::NonAscii;
    for (char c : std::string_view("\t\n\v\f\r ")) of[static_cast<unsigned char>(c)] = Starts::Space;
    for (int c = 'a'; c <= 'z'; ++c) of[c] = Starts::Ident;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = Starts::Ident;
    of[static_cast<unsigned char>('_')] = Starts::Ident;
    for (int c = '0'; c <= '9'; ++c) of[c] = Starts::Digit;
    for (char c : std::string_view("=<>!~+-*/%^&|@.,;:#$?")) of[static_cast<unsigned char>(c)] = Starts::Punct;
    for (char c : std::string_view("([{")) of[static_cast<unsigned char>(c)] = Starts::Open;
    for (char c : std::string_view(")]}")) of[static_cast<unsigned char>(c)] = Starts::Close;
    // Quotes have classes of their own and are no punctuation, so in `<'a` the `<` counts as
    // alone.
    of[static_cast<unsigned char>('\'')] = Starts::Quote;
    of[static_cast<unsigned char>('"')] = Starts::DoubleQuote;
  }
};
constexpr StartTable kStarts;

// Takes what `peek` returns: a byte value from 0 to 255, or a negative number at the end of the
// text, which starts nothing.
Starts starts(int byte) { return byte < 0 ? Starts::Nothing : kStarts.of[byte]; }
bool is_punct_char(int byte) { return starts(byte) == Starts::Punct; }
bool is_digit(int byte) { return byte >= '0' && byte <= '9'; }
bool is_hex_digit(int byte) {
  return is_digit(byte) || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
}
// Needs a byte that `is_hex_digit` accepts. Setting bit 0x20 folds upper case to lower: `F` is
// 0x46, becomes 0x66 (`f`), and gives 5 + 10 = 15.
int hex_value(int byte) {
  if (is_digit(byte)) return byte - '0';
  return (byte | 0x20) - 'a' + 10;
}

// Decodes the UTF-8 sequence at `i` of text known to be valid UTF-8.
char32_t decode(std::string_view s, std::size_t i, std::size_t& length) {
  // The bytes are read as unsigned; a plain `char` may be negative from 0x80 on, and the
  // comparisons below would then take the wrong branch.
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char lead = b(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  // The lead byte alone decides the length, and there is no bounds check, hence the need for valid
  // input. Example: C3 A9 gives 0x03 << 6 = 0xC0, plus 0x29, which is U+00E9.
  if (lead < 0xE0) {
    length = 2;
    return (char32_t(lead & 0x1F) << 6) | (b(1) & 0x3F);
  }
  if (lead < 0xF0) {
    length = 3;
    return (char32_t(lead & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  }
  length = 4;
  return (char32_t(lead & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) | (char32_t(b(2) & 0x3F) << 6) |
         (b(3) & 0x3F);
}

// Offset of the first byte that is not part of valid UTF-8, or npos.
std::size_t invalid_utf8_at(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Leads C0 and C1 could only begin overlong forms, and F5 and above only values past U+10FFFF.
    // Those, and a continuation byte without a lead, get length 0 and are refused.
    std::size_t n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    // The length is checked before any continuation byte is read, so a sequence cut off by the end
    // of the text is reported at its lead byte.
    if (n == 0 || i + n > s.size()) return i;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return i;
    }
    std::size_t length = 0;
    char32_t c = decode(s, i, length);
    // What the byte patterns alone let through: E0 80 80 decodes to 0, which is overlong for three
    // bytes, and ED A0 80 decodes to the surrogate U+D800. Decoding before this test is fine
    // because length and continuation bytes are already checked.
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)) return i;
    i += n;
  }
  return std::string_view::npos;
}

// The non-ASCII part of Unicode's Pattern_White_Space; the ASCII blanks come from the start table.
// Other blanks, such as the no-break space U+00A0, do not count as space between tokens.
bool is_unicode_space(char32_t c) {
  return c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029;
}

std::string hex_escape(char32_t c) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "\\u{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    unsigned d = (c >> shift) & 0xF;
    if (d != 0 || started || shift == 0) {
      out += digits[d];
      started = true;
    }
  }
  return out + "}";
}

}  // namespace

// Returns the text as a quoted Rust string literal. The text must be valid UTF-8, since `decode`
// does not check it; an empty text gives just the two quotes.
std::string string_literal(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    char32_t c = decode(text, i, length);
    switch (c) {
      case '\0': out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      default:
        // Control characters are escaped by value, and characters from 0x80 up only when the table
        // lists them. Everything else is copied as its original bytes, so ordinary non-ASCII
        // letters stay readable.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && in_table(kEscapedInDoc, c))) {
          out += hex_escape(c);
        } else {
          out.append(text, i, length);
        }
    }
    i += length;
  }
  return out + "\"";
}

namespace {

// A character as it reads in a message: itself when printable, else an escape.
std::string shown(char32_t c, std::string_view encoded) {
  if (c < 0x20 || c == 0x7F || is_unicode_space(c)) return hex_escape(c);
  return std::string(encoded);
}

// ---------------------------------------------------------------------------
// The lexer: one pass over the text, with an explicit stack of open groups.

enum class Quoted : std::uint8_t { Char, Byte, Str, ByteStr, CStr };

// An object serves one run: position, group stack and error are set up once and not reset. It
// holds only a view of the text, which must outlive it; the tokens it makes copy their text into
// strings of their own.
class Lexer {
 public:
  Lexer(std::string_view text, SourceMap* map, Span fixed) : s_(text), map_(map), fixed_(fixed) {}

  // `file`: the text is a whole source file, which may begin with a shebang.
  Result<TokenStream> run(bool file = false);

 private:
  // One group that is still open: the closing character it waits for, the span of its opening one
  // for the unclosed error, and the tokens read so far.
  struct Frame {
    Delimiter delimiter;
    char close;
    Span open;
    TokenStream tokens;
  };
  struct Failure {};  // thrown to unwind to run() with error_ set

  // The byte `k` places ahead, or -1 past the end. A NUL byte in the text gives 0, so it cannot be
  // mistaken for the end.
  int peek(std::size_t k = 0) const {
    return pos_ + k < s_.size() ? static_cast<unsigned char>(s_[pos_ + k]) : -1;
  }
  // Moves the cursor and keeps line and column in step, so positions stay right only if text is
  // consumed through here. Columns count characters, not bytes: continuation bytes add nothing, so
  // a two-byte letter moves the column by one. The caller must not go past the end of the text.
  void advance(std::size_t n) {
    for (std::size_t end = pos_ + n; pos_ < end; ++pos_) {
      unsigned char b = static_cast<unsigned char>(s_[pos_]);
      if (b == '\n') {
        ++line_;
        column_ = 1;
      } else if ((b & 0xC0) != 0x80) {
        ++column_;
      }
    }
  }
  SourceLocation here() const { return SourceLocation{line_, column_}; }
  // Without a map every token and every error gets the one fixed span.
  Span span_at(SourceLocation where) { return map_ ? map_->add(where) : fixed_; }
  // Does not return. The error is stored before the throw, because `Failure` carries nothing and
  // `run` reads `error_` when it catches it.
  [[noreturn]] void fail(SourceLocation where, std::string message) {
    error_ = Error::at(span_at(where), std::move(message));
    throw Failure{};
  }
  // The bottom frame is not popped during a run, so there is always a group to take the token.
  void push(TokenTree tree) { frames_.back().tokens.push(std::move(tree)); }

  std::size_t shebang_end() const;
  bool ident_start_at(std::size_t i) const;
  bool ident_continue_at(std::size_t i, std::size_t& length) const;
  std::size_t scan_ident(std::size_t i) const;  // end of the identifier starting at i

  void punct();
  void open_group(char c);
  void close_group(char c);
  void word();
  void raw_identifier(SourceLocation start);
  void quote();
  void char_literal(SourceLocation start, std::size_t begin, Quoted kind);
  void quoted(SourceLocation start, std::size_t begin, Quoted kind);
  void raw_string(SourceLocation start, std::size_t begin, Quoted kind);
  void escape(Quoted kind);
  void number();
  void suffix();
  void line_comment();
  void block_comment();
  void doc(SourceLocation start, bool inner, std::string_view text);
  // Call this with the cursor just behind the whole literal, suffix included: the token text is
  // everything from `begin` to the cursor. `begin` and `start` both mark the prefix if there is
  // one, so `b"x"u8` becomes one token that starts at its `b`.
  void literal(SourceLocation start, std::size_t begin) {
    push(TokenTree::literal(std::string(s_.substr(begin, pos_ - begin)), span_at(start)));
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 1;
  SourceMap* map_;
  Span fixed_;
  std::vector<Frame> frames_;
  Error error_;
};

bool Lexer::ident_start_at(std::size_t i) const {
  if (i >= s_.size()) return false;
  // ASCII is settled by the start table alone; only bytes from 0x80 up need decoding and the
  // search in the range table.
  Starts k = starts(static_cast<unsigned char>(s_[i]));
  if (k == Starts::Ident) return true;
  if (k != Starts::NonAscii) return false;
  std::size_t length = 0;
  return in_table(kXidStart, decode(s_, i, length));
}

bool Lexer::ident_continue_at(std::size_t i, std::size_t& length) const {
  if (i >= s_.size()) return false;
  // ASCII characters are one byte long; for others `decode` overwrites this. The caller steps by
  // `length` only after a true result.
  length = 1;
  Starts k = starts(static_cast<unsigned char>(s_[i]));
  if (k == Starts::Ident || k == Starts::Digit) return true;
  if (k != Starts::NonAscii) return false;
  return in_table(kXidContinue, decode(s_, i, length));
}

// Tests for continuing characters only, so a leading digit would be accepted too. Callers check
// the start themselves, or call it where the character is already known to begin an identifier.
std::size_t Lexer::scan_ident(std::size_t i) const {
  std::size_t length = 0;
  while (ident_continue_at(i, length)) i += length;
  return i;
}

// The end of a `#!` first line that begins no inner attribute (`#![`, with
// blanks or comments allowed before the `[`), or the current position.
std::size_t Lexer::shebang_end() const {
  // Must run on the normalized text with the cursor at the start, after a byte order mark if there
  // is one.
  if (s_.substr(pos_, 2) != "#!") return pos_;
  std::size_t i = pos_ + 2;
  for (;;) {
    if (i < s_.size() && starts(static_cast<unsigned char>(s_[i])) == Starts::Space) {
      ++i;
    } else if (s_.substr(i, 2) == "//") {
      // Stops on the newline, which the next round skips as a blank. If the comment has no end, no
      // `[` can follow and the line counts as a shebang.
      i = s_.find('\n', i);
      if (i == std::string_view::npos) break;
    } else if (s_.substr(i, 2) == "/*") {
      std::size_t end = s_.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 2;
    } else {
      break;
    }
  }
  // `#![allow(x)]` returns the current position, so nothing is skipped. For `#!/bin/sh` the result
  // is the offset of the newline; the newline itself is left for the main loop, which counts the
  // line.
  if (i < s_.size() && s_[i] == '[') return pos_;
  std::size_t end = s_.find('\n', pos_);
  return end == std::string_view::npos ? s_.size() : end;
}

Result<TokenStream> Lexer::run(bool file) {
  // The bottom frame collects the top-level tokens and stands for no written delimiter. More than
  // one frame at the end therefore means an unclosed group.
  frames_.push_back(Frame{Delimiter::None, '\0', Span{}, {}});
  try {
    // The whole text is checked before any token is read, because every later call of `decode`
    // relies on it. A bad byte at the very end thus hides any syntax error before it.
    if (std::size_t bad = invalid_utf8_at(s_); bad != std::string_view::npos) {
      // Count the position in the valid prefix only.
      std::string_view text = s_;
      s_ = text.substr(0, bad);
      advance(bad);
      fail(here(), "stream did not contain valid UTF-8");
    }
    // Sets the position directly instead of calling `advance`, which would count the mark as a
    // character and put the first token in column 2.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // byte order mark
    if (file) advance(shebang_end() - pos_);
    while (pos_ < s_.size()) {
      int c = peek();
      switch (starts(c)) {
        case Starts::Space:
          advance(1);
          break;
        case Starts::Punct:
          // Comments are recognized before punctuation, since `/` itself belongs to the
          // punctuation class.
          if (c == '/' && peek(1) == '/') {
            line_comment();
          } else if (c == '/' && peek(1) == '*') {
            block_comment();
          } else {
            punct();
          }
          break;
        case Starts::Open:
          open_group(static_cast<char>(c));
          break;
        case Starts::Close:
          close_group(static_cast<char>(c));
          break;
        case Starts::Ident:
          word();
          break;
        case Starts::Digit:
          number();
          break;
        case Starts::Quote:
          quote();
          break;
        case Starts::DoubleQuote:
          quoted(here(), pos_, Quoted::Str);
          break;
        case Starts::NonAscii: {
          std::size_t length = 0;
          char32_t cp = decode(s_, pos_, length);
          if (is_unicode_space(cp)) {
            advance(length);
          } else if (in_table(kXidStart, cp)) {
            word();
          } else {
            fail(here(), "unknown start of token: " + shown(cp, s_.substr(pos_, length)));
          }
          break;
        }
        case Starts::Nothing:
          fail(here(), "unknown start of token: " + shown(static_cast<char32_t>(c), s_.substr(pos_, 1)));
      }
    }
    if (frames_.size() > 1) {
      // Reports the innermost open group. For `( [` that is the `[`, at the position where it was
      // opened.
      Frame& open = frames_.back();
      const char* text = open.close == ')' ? "(" : open.close == ']' ? "[" : "{";
      error_ = Error::at(open.open, std::string("unclosed delimiter: `") + text + "`");
      throw Failure{};
    }
  } catch (const Failure&) {
    return error_;
  }
  return std::move(frames_.front().tokens);
}

void Lexer::punct() {
  // Joint when the next character continues the operator: punctuation that
  // is not the start of a comment.
  int next = peek(1);
  // In `&&x` the first `&` is joint and the second alone. In `=// note` the `=` is alone, because
  // the slash after it begins a comment and no operator. At the end of the text `peek` gives -1,
  // which is alone as well.
  bool joint = is_punct_char(next) && !(next == '/' && (peek(2) == '/' || peek(2) == '*'));
  push(TokenTree::punct(static_cast<char>(peek()), joint ? Spacing::Joint : Spacing::Alone, span_at(here())));
  advance(1);
}

void Lexer::open_group(char c) {
  Delimiter d = c == '(' ? Delimiter::Parenthesis : c == '[' ? Delimiter::Bracket : Delimiter::Brace;
  char close = c == '(' ? ')' : c == '[' ? ']' : '}';
  frames_.push_back(Frame{d, close, span_at(here()), {}});
  advance(1);
}

void Lexer::close_group(char c) {
  // With only the bottom frame left there is nothing to close. This test comes first, so the
  // bottom frame is never compared or popped.
  if (frames_.size() == 1) fail(here(), std::string("unexpected closing delimiter: `") + c + "`");
  if (frames_.back().close != c) fail(here(), std::string("mismatched closing delimiter: `") + c + "`");
  Span close = span_at(here());
  advance(1);
  // The frame is moved out and popped before the push, so that the finished group lands in the
  // enclosing frame and not in itself.
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  push(TokenTree::group(frame.delimiter, std::move(frame.tokens), frame.open, frame.open, close));
}

// A word, or the literal or raw identifier that a prefix word begins:
// `b"…"`, `br#"…"#`, `c"…"`, `cr"…"`, `r"…"`, `b'…'`, `r#name`.
void Lexer::word() {
  SourceLocation start = here();
  std::size_t begin = pos_;
  std::size_t end = scan_ident(pos_);
  std::string_view w = s_.substr(begin, end - begin);
  int next = end < s_.size() ? static_cast<unsigned char>(s_[end]) : -1;
  bool raw = w == "r" || w == "br" || w == "cr";
  // Only means something when a quote follows the prefix; for an ordinary word such as `count` the
  // value goes unused.
  Quoted kind = w[0] == 'b' ? Quoted::ByteStr : w[0] == 'c' ? Quoted::CStr : Quoted::Str;
  // The prefix must be the whole word and touch the quote: `b"x"` is a byte string, but `ab"x"` is
  // the word `ab` followed by a string.
  if (next == '"' && (raw || w == "b" || w == "c")) {
    advance(end - begin);
    if (raw) {
      raw_string(start, begin, kind);
    } else {
      quoted(start, begin, kind);
    }
    return;
  }
  // Looks past the hashes without consuming them, because three outcomes remain: `r##"` begins a
  // raw string, `r#name` a raw identifier, and in anything else, such as `br#x`, the prefix is a
  // plain word and the `#` is read next as punctuation.
  if (next == '#' && raw) {
    std::size_t hashes_end = end;
    while (hashes_end < s_.size() && s_[hashes_end] == '#') ++hashes_end;
    if (hashes_end < s_.size() && s_[hashes_end] == '"') {
      advance(end - begin);
      raw_string(start, begin, kind);
      return;
    }
    if (w == "r" && hashes_end == end + 1 && ident_start_at(hashes_end)) {
      raw_identifier(start);
      return;
    }
  }
  if (next == '\'' && w == "b") {
    advance(end - begin);
    char_literal(start, begin, Quoted::Byte);
    return;
  }
  advance(end - begin);
  push(TokenTree::ident(std::string(w), span_at(start)));
}

// `r#name`, from its `r`.
void Lexer::raw_identifier(SourceLocation start) {
  std::size_t begin = pos_;
  std::size_t end = scan_ident(pos_ + 2);
  // Skips the two characters `r#`. The token itself keeps them, so `r#type` stays distinct from
  // the keyword `type`.
  std::string_view name = s_.substr(pos_ + 2, end - pos_ - 2);
  if (name == "_" || name == "crate" || name == "self" || name == "Self" || name == "super") {
    fail(start, "`" + std::string(name) + "` cannot be a raw identifier");
  }
  advance(end - begin);
  push(TokenTree::ident(std::string(s_.substr(begin, end - begin)), span_at(start)));
}

// `'`: a character literal or a lifetime (punct `'` joined to an identifier).
void Lexer::quote() {
  SourceLocation start = here();
  std::size_t begin = pos_;
  // `'1'`, `' '` and `'\n'` can be no lifetimes, so they go straight to the character literal,
  // which also reports the errors for `''` and a lone quote.
  if (!ident_start_at(pos_ + 1)) {
    char_literal(start, begin, Quoted::Char);
    return;
  }
  std::size_t end = scan_ident(pos_ + 1);
  // A quote right after the name decides for a character: `'a'` against `'a`. With more than one
  // character between the quotes, as in `'ab'`, it is an error and not a lifetime.
  if (end < s_.size() && s_[end] == '\'') {
    std::size_t length = 0;
    decode(s_, pos_ + 1, length);
    if (end != pos_ + 1 + length) fail(start, "character literal may only contain one codepoint");
    char_literal(start, begin, Quoted::Char);
    return;
  }
  // The quote and the name are two tokens with spans of their own. Joint spacing is what later
  // lets the printer write them without a blank.
  push(TokenTree::punct('\'', Spacing::Joint, span_at(start)));
  advance(1);
  SourceLocation name_at = here();
  std::size_t name_begin = pos_;
  // The cursor is now on the name, so this asks for a name of exactly `r`, then `#` and the start
  // of an identifier. The resulting token keeps its `r#`.
  if (end == pos_ + 1 && s_[pos_] == 'r' && end < s_.size() && s_[end] == '#' && ident_start_at(end + 1)) {
    end = scan_ident(end + 1);  // a raw lifetime, `'r#name`
    std::string_view name = s_.substr(name_begin + 2, end - name_begin - 2);
    if (name == "_" || name == "crate" || name == "self" || name == "Self" || name == "super") {
      fail(start, "`" + std::string(name) + "` cannot be a raw lifetime");
    }
  }
  advance(end - pos_);
  push(TokenTree::ident(std::string(s_.substr(name_begin, end - name_begin)), span_at(name_at)));
}

// A character or byte literal from its opening `'` (prefix consumed).
void Lexer::char_literal(SourceLocation start, std::size_t begin, Quoted kind) {
  bool byte = kind == Quoted::Byte;
  SourceLocation quote_at = here();
  int c = peek(1);
  if (c == '\\') {
    // Leaves the cursor on the backslash, where `escape` expects it; `escape` in turn stops right
    // after the sequence.
    advance(1);
    escape(kind);
  } else if (c < 0) {
    fail(start, byte ? "unterminated byte constant" : "unterminated character literal");
  } else if (c == '\'') {
    fail(quote_at, byte ? "empty byte literal" : "empty character literal");
  } else if (c == '\n' || c == '\r' || c == '\t') {
    std::string escaped = c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
    fail(quote_at, std::string(byte ? "byte" : "character") + " constant must be escaped: `" + escaped + "`");
  } else if (byte && c >= 0x80) {
    fail(quote_at, "non-ASCII character in byte literal");
  } else {
    std::size_t length = 0;
    decode(s_, pos_ + 1, length);
    // Passes the opening quote and one whole character, however many bytes it has, so the cursor
    // should now stand on the closing quote.
    advance(1 + length);
  }
  if (peek() != '\'') fail(start, byte ? "unterminated byte constant" : "unterminated character literal");
  advance(1);
  suffix();
  literal(start, begin);
}

// A string, byte string or C string from its opening `"` (prefix consumed).
void Lexer::quoted(SourceLocation start, std::size_t begin, Quoted kind) {
  // The scan below goes byte by byte. That works for multi-byte characters too, since none of
  // their bytes can equal a quote, a backslash or a CR.
  advance(1);
  for (;;) {
    int c = peek();
    if (c < 0) {
      fail(start, kind == Quoted::Str       ? "unterminated double quote string"
                  : kind == Quoted::ByteStr ? "unterminated double quote byte string"
                                            : "unterminated C string");
    }
    if (c == '"') break;
    // Handled before the general step, so that the quote in `\"` is consumed with its backslash
    // and does not end the string.
    if (c == '\\') {
      escape(kind);
      continue;
    }
    if (c == '\r') fail(here(), "bare CR not allowed in string, use `\\r` instead");
    if (kind == Quoted::ByteStr && c >= 0x80) fail(here(), "non-ASCII character in byte string literal");
    if (kind == Quoted::CStr && c == 0) fail(here(), "null characters in C string literals are not supported");
    advance(1);
  }
  advance(1);
  suffix();
  literal(start, begin);
}

// A raw string from its first `#` or `"` (prefix consumed).
void Lexer::raw_string(SourceLocation start, std::size_t begin, Quoted kind) {
  std::size_t hashes = 0;
  // The callers have already seen a quote behind the hashes, so the character after this loop is
  // the opening quote.
  while (peek() == '#') {
    ++hashes;
    advance(1);
  }
  if (hashes > 255) fail(start, "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
  advance(1);  // the opening quote
  for (;;) {
    int c = peek();
    if (c < 0) fail(start, "unterminated raw string");
    if (c == '"') {
      std::size_t k = 0;
      while (k < hashes && peek(1 + k) == '#') ++k;
      // A quote with too few hashes is content. In `r##"a"#b"##` the quote after `a` is followed
      // by one hash, 1 is not 2, and the scan goes on to the quote after `b`.
      if (k == hashes) {
        advance(1 + hashes);
        break;
      }
    } else if (c == '\r') {
      fail(here(), "bare CR not allowed in raw string");
    } else if (kind == Quoted::ByteStr && c >= 0x80) {
      fail(here(), "non-ASCII character in raw byte string literal");
    } else if (kind == Quoted::CStr && c == 0) {
      fail(here(), "null characters in C string literals are not supported");
    }
    advance(1);
  }
  suffix();
  literal(start, begin);
}

// One escape, from its backslash.
void Lexer::escape(Quoted kind) {
  SourceLocation at = here();
  bool bytes = kind == Quoted::Byte || kind == Quoted::ByteStr;
  bool string = kind == Quoted::Str || kind == Quoted::ByteStr || kind == Quoted::CStr;
  const char* null = "null characters in C string literals are not supported";
  int c = peek(1);
  switch (c) {
    case 'n':
    case 'r':
    case 't':
    case '\\':
    case '\'':
    case '"':
      advance(2);
      return;
    case '0':
      if (kind == Quoted::CStr) fail(at, null);
      advance(2);
      return;
    case '\n':
      // In a string the backslash and the newline are passed over together; blanks on the next
      // line are then read as ordinary content. In a character literal this falls to the unknown
      // escape error below.
      if (!string) break;
      advance(2);
      return;
    case 'x': {
      if (!is_hex_digit(peek(2)) || !is_hex_digit(peek(3))) fail(at, "numeric character escape is too short");
      int value = hex_value(peek(2)) * 16 + hex_value(peek(3));
      // Text literals take `\x` only up to 7F, whereas byte and C strings go up to FF: `'\x80'`
      // fails and `b'\x80'` passes. The value of `\x41` is 4 * 16 + 1 = 65.
      if (!bytes && kind != Quoted::CStr && value > 0x7F) fail(at, "out of range hex escape");
      if (kind == Quoted::CStr && value == 0) fail(at, null);
      advance(4);
      return;
    }
    case 'u': {
      if (bytes) fail(at, "unicode escape in byte string");
      if (peek(2) != '{') fail(at, "incorrect unicode escape sequence");
      if (!is_hex_digit(peek(3))) fail(at, "invalid start of unicode escape");
      std::size_t k = 3;
      std::uint32_t value = 0;
      int digits = 0;
      for (; peek(k) == '_' || is_hex_digit(peek(k)); ++k) {
        if (peek(k) == '_') continue;
        // Underscores do not count as digits. Stopping at the seventh digit keeps the value at or
        // below 0xFFFFFF, so it cannot overflow before the range test.
        if (++digits > 6) fail(at, "overlong unicode escape");
        value = value * 16 + static_cast<std::uint32_t>(hex_value(peek(k)));
      }
      if (peek(k) != '}') fail(at, "unterminated unicode escape");
      if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) fail(at, "invalid unicode character escape");
      if (kind == Quoted::CStr && value == 0) fail(at, null);
      advance(k + 1);
      return;
    }
    default:
      break;
  }
  // Has to come before `decode`, which would read past the end if the backslash is the last
  // character.
  if (c < 0) fail(at, "unterminated escape");
  std::size_t length = 0;
  char32_t cp = decode(s_, pos_ + 1, length);
  fail(at, "unknown character escape: `" + shown(cp, s_.substr(pos_ + 1, length)) + "`");
}

void Lexer::number() {
  SourceLocation start = here();
  std::size_t begin = pos_;
  int radix = 10;
  if (peek() == '0' && (peek(1) == 'b' || peek(1) == 'o' || peek(1) == 'x')) {
    radix = peek(1) == 'b' ? 2 : peek(1) == 'o' ? 8 : 16;
    const char* name = radix == 2 ? "binary" : radix == 8 ? "octal" : "hexadecimal";
    advance(2);
    int digits = 0;
    for (;;) {
      int c = peek();
      if (c == '_') {
        advance(1);
      } else if (radix == 16 ? is_hex_digit(c) : is_digit(c)) {
        // All decimal digits enter this branch so that a wrong one is reported at its own place:
        // in `0b12` the `2` fails because 2 >= 2. Otherwise `0b12` would fall apart into two
        // tokens.
        if (c - '0' >= radix && radix != 16) {
          fail(here(), "invalid digit for a base " + std::to_string(radix) + " literal");
        }
        ++digits;
        advance(1);
      } else {
        break;
      }
    }
    // Underscores alone are not enough: `0x_` fails here.
    if (digits == 0) fail(start, "no valid digits found for number");
    // Hexadecimal is left out because `e` is one of its digits and has been consumed already.
    if (radix != 16 && (peek() == 'e' || peek() == 'E')) {
      fail(start, std::string(name) + " literal cannot have an exponent");
    }
    if (peek() == '.' && peek(1) != '.' && peek(1) != '_' && !ident_start_at(pos_ + 1)) {
      fail(start, std::string(name) + " float literal is not supported");
    }
    suffix();
    literal(start, begin);
    return;
  }
  auto digits = [&] {
    while (is_digit(peek()) || peek() == '_') advance(1);
  };
  digits();
  // The dot belongs to the number unless a range, a field or a method may follow: `1..2`, `1._x`
  // and `1.max(2)` keep `1` as an integer and leave the dot as punctuation.
  if (peek() == '.' && peek(1) != '.' && peek(1) != '_' && !ident_start_at(pos_ + 1)) {
    advance(1);
    if (!is_digit(peek())) {  // `1.`: nothing may follow
      literal(start, begin);
      return;
    }
    digits();
  }
  if (peek() == 'e' || peek() == 'E') {
    std::size_t k = 1;
    // Only looks ahead until a digit is certain, so sign and underscores are consumed together:
    // `1e-_5` is one literal. An `e` without digits, as in `1em`, is an error and not a suffix.
    if (peek(k) == '+' || peek(k) == '-') ++k;
    while (peek(k) == '_') ++k;
    if (!is_digit(peek(k))) fail(start, "expected at least one digit in exponent");
    advance(k);
    digits();
  }
  suffix();
  literal(start, begin);
}

// A literal's suffix: an identifier directly after it, other than `_` alone.
void Lexer::suffix() {
  if (!ident_start_at(pos_)) return;
  std::size_t end = scan_ident(pos_);
  // A single `_` stays behind and becomes a token of its own.
  if (end - pos_ == 1 && s_[pos_] == '_') return;
  advance(end - pos_);
}

void Lexer::line_comment() {
  SourceLocation start = here();
  advance(2);
  bool inner = peek() == '!';
  // Three slashes make a doc comment, four or more an ordinary one. The `!` or third slash is
  // still unread here, which is why the text begins one character later.
  bool outer = peek() == '/' && peek(1) != '/';
  std::size_t end = s_.find('\n', pos_);
  if (end == std::string_view::npos) end = s_.size();
  if (inner || outer) {
    std::string_view text = s_.substr(pos_ + 1, end - pos_ - 1);
    // CRLF pairs are gone by now, so a CR found here is a stray one. The cursor moves onto it
    // first, so that the error points at the CR and not at the comment.
    if (std::size_t cr = text.find('\r'); cr != std::string_view::npos) {
      advance(1 + cr);
      fail(here(), "bare CR not allowed in doc-comment");
    }
    doc(start, inner, text);
  }
  advance(end - pos_);
}

void Lexer::block_comment() {
  SourceLocation start = here();
  advance(2);
  bool inner = peek() == '!';
  bool outer = peek() == '*' && peek(1) != '*' && peek(1) != '/';
  bool is_doc = inner || outer;
  std::size_t text_begin = pos_ + (is_doc ? 1 : 0);
  int depth = 1;
  for (;;) {
    int c = peek();
    if (c < 0) fail(start, is_doc ? "unterminated block doc-comment" : "unterminated block comment");
    if (c == '/' && peek(1) == '*') {
      ++depth;
      advance(2);
    } else if (c == '*' && peek(1) == '/') {
      advance(2);
      if (--depth == 0) break;
    } else {
      if (c == '\r' && is_doc) fail(here(), "bare CR not allowed in block doc-comment");
      advance(1);
    }
  }
  if (is_doc) doc(start, inner, s_.substr(text_begin, pos_ - 2 - text_begin));
}

// Builds the attribute that a doc comment stands for: `/// hi` gives `#[doc = " hi"]`, with the
// blank after the slashes kept. All its tokens share the span of the comment's start, and `text`
// is not trimmed.
void Lexer::doc(SourceLocation start, bool inner, std::string_view text) {
  Span span = span_at(start);
  push(TokenTree::punct('#', Spacing::Alone, span));
  if (inner) push(TokenTree::punct('!', Spacing::Alone, span));
  TokenStream body;
  body.reserve(3);
  body.push(TokenTree::ident("doc", span));
  body.push(TokenTree::punct('=', Spacing::Alone, span));
  body.push(TokenTree::literal(string_literal(text), span));
  push(TokenTree::group(Delimiter::Bracket, std::move(body), span, span, span));
}

// Drops the CR of every CRLF pair, as the compiler does before lexing.
std::string_view normalized(std::string_view source, std::string& storage) {
  // Without a CRLF the source itself is returned and nothing is copied. Otherwise the view points
  // into `storage`, so both must stay alive and unchanged while the result is in use.
  if (source.find("\r\n") == std::string_view::npos) return source;
  storage.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    // Only a CR directly before a newline is dropped. Any other stays and is judged where it
    // occurs: a blank between tokens, an error in a string.
    if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;
    storage += source[i];
  }
  return storage;
}

}  // namespace

Result<TokenStream> lex(std::string_view source, SourceMap& map) {
  std::string storage;
  // `storage` is declared outside the call because the lexer may be reading from it until `run`
  // returns. The tokens own their text, so it may go afterwards.
  return Lexer(normalized(source, storage), &map, call_site).run();
}

Result<TokenStream> lex_file(std::string_view text, SourceMap& map) {
  std::string storage;
  return Lexer(normalized(text, storage), &map, call_site).run(true);
}

Result<TokenStream> lex_with_span(std::string_view source, Span span) {
  // For text that has no positions of its own: with a null map, all tokens and any error carry
  // `span`.
  std::string storage;
  return Lexer(normalized(source, storage), nullptr, span).run();
}

// ---------------------------------------------------------------------------
// The printer

namespace {

const char* open_text(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "(";
    case Delimiter::Bracket: return "[";
    case Delimiter::Brace: return "{";
    case Delimiter::None: return "";
  }
  return "";
}

const char* close_text(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return ")";
    case Delimiter::Bracket: return "]";
    case Delimiter::Brace: return "}";
    case Delimiter::None: return "";
  }
  return "";
}

// Words after which a path's leading `::` is kept apart: `as ::core`.
bool is_keyword_before_path(std::string_view w) {
  static constexpr std::string_view words[] = {"as",  "impl",  "for",   "dyn",    "where", "in",
                                               "mut", "const", "return", "break", "move",  "static"};
  for (std::string_view k : words) {
    if (w == k) return true;
  }
  return false;
}

// A brace group is laid out on lines of its own when it holds statements or
// items (a `;` or a brace group among its tokens); otherwise it stays
// inline, as in `{ 3 + 1 }`.
bool is_block(const TokenTree& group) {
  if (group.delimiter != Delimiter::Brace) return false;
  // Looks only at the direct tokens. A `;` inside parentheses, as in `{ f([0; 4]) }`, does not
  // turn the group into a block.
  for (const TokenTree& t : group.stream) {
    if (t.is_punct(';') || t.is_group(Delimiter::Brace)) return true;
  }
  return false;
}

// Whether a token after a brace group begins the next statement or item
// rather than continuing an expression: a word (but `else` and `as`), an
// attribute or a group.
bool starts_item(const TokenTree& t) {
  if (t.is_ident()) return t.text != "else" && t.text != "as";
  return t.is_punct('#') || t.is_group() || t.is_literal();
}

// State for one pass over one stream. The blank before a token depends only on what was written
// last and on the token itself, so the output is built left to right and not revised.
class Printer {
 public:
  std::string print(const TokenStream& stream);

 private:
  enum class Last : std::uint8_t { Start, Open, Close, Word, Literal, Joint, Alone };

  // Whether a blank must or should stand between the last atom and `next`.
  // `followed_by_group`: `next` is directly followed by a delimited group.
  bool space_before(const TokenTree& next, bool followed_by_group) const;
  // Writes what stands before the next atom: a line break, a blank or nothing.
  void separate(bool space);
  void atom(const TokenTree& tree, bool followed_by_group);
  void newline();

  std::string out_;
  Last last_ = Last::Start;
  char last_char_ = 0;
  char previous_char_ = 0;  // the punctuation before the last one
  bool last_in_operator_ = false;  // the last punctuation ends a multi-character operator
  // A view into the token's own text, so the printed stream must not change or go away during the
  // pass.
  std::string_view last_word_;
  bool line_break_ = false;  // break the line before the next atom
  int depth_ = 0;            // block nesting, for indentation
};

bool Printer::space_before(const TokenTree& next, bool followed_by_group) const {
  bool punct = next.is_punct();
  char c = next.punct_char();
  switch (last_) {
    case Last::Start:
    case Last::Open:
      return false;
    case Last::Joint:
      // Joint punctuation stays joined; a joined `/` never meets `/` or `*`,
      // which would start a comment.
      return punct && last_char_ == '/' && (c == '/' || c == '*');
    case Last::Alone:
      // Alone punctuation before punctuation needs the blank to stay alone.
      if (punct) return true;
      // The second colon of `::` ends an operator and takes no blank after it; a single colon
      // does.
      if (last_char_ == ':') return !last_in_operator_;  // `::core`, `x: u8`
      if (last_char_ == '.') return last_in_operator_ && previous_char_ == '.';  // `x?.y`, `.. n`
      if (last_in_operator_) return true;                                         // `&& x`
      return !(last_char_ == '#' || last_char_ == '$' || last_char_ == '&' || last_char_ == '!');
    case Last::Word:
    case Last::Literal:
    case Last::Close:
      // Words and literals would fuse with each other: `r "x"`, `1 u8`.
      if (next.is_ident() || next.is_literal()) return true;
      // Calls and indexing close up, as in `f(x)` and `a[0]`; braces, and any group after a
      // literal, are set apart.
      if (next.is_group()) return next.delimiter == Delimiter::Brace || last_ == Last::Literal;
      if (c == ':') return last_ == Last::Word && next.spacing == Spacing::Joint && is_keyword_before_path(last_word_);
      if (c == ',' || c == ';' || c == '?') return false;
      if (c == '.') return last_ == Last::Literal || next.spacing == Spacing::Joint;  // `1 .x`, `a .. b`
      // A macro call such as `vec![1]` closes up: word, lone `!`, group. In `a != b` the `!` is
      // joint and gets its blank.
      if (c == '!') return !(last_ == Last::Word && next.spacing == Spacing::Alone && followed_by_group);
      return true;  // also keeps `r #x`, `b 'a` apart
  }
  return true;
}

void Printer::newline() {
  out_ += '\n';
  out_.append(static_cast<std::size_t>(depth_ < 16 ? depth_ : 16) * 4, ' ');  // capped: deep nesting stays linear
}

// A line break stands only where a blank may: after `;`, `{` or `}`.
void Printer::separate(bool space) {
  if (line_break_ && last_ != Last::Start) {
    newline();
  } else if (space) {
    out_ += ' ';
  }
  line_break_ = false;
}

void Printer::atom(const TokenTree& tree, bool followed_by_group) {
  separate(space_before(tree, followed_by_group));
  if (tree.is_punct()) {
    char c = tree.punct_char();
    // Read before `last_` is overwritten below: this character ends an operator if the one before
    // it was joint. `previous_char_` may be left over from before a word, but it is consulted only
    // when this flag is set.
    last_in_operator_ = last_ == Last::Joint;
    previous_char_ = last_char_;
    out_ += c;
    last_char_ = c;
    last_ = tree.spacing == Spacing::Joint ? Last::Joint : Last::Alone;
    return;
  }
  out_ += tree.text;
  last_ = tree.is_ident() ? Last::Word : Last::Literal;
  last_word_ = tree.text;
}

std::string Printer::print(const TokenStream& stream) {
  struct Level {
    const TokenStream* stream;
    std::size_t next;
    Delimiter delimiter;
    bool lines;  // its tokens are statements or items, one per line
  };
  std::vector<Level> stack;
  // The top level counts as statements or items, so `a; b` prints on two lines even without
  // braces.
  stack.push_back(Level{&stream, 0, Delimiter::None, true});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.stream->size()) {
      // Copied because `pop_back` destroys the element that `level` refers to.
      Level done = level;
      stack.pop_back();
      if (stack.empty() || done.delimiter == Delimiter::None) continue;  // invisible groups print as their contents
      bool empty = done.stream->empty();
      if (done.lines) {
        // Reduced before the line break below, so the closing brace lines up with the line that
        // opened the group: `{ a; b }` prints `{`, then `a;` and `b` indented by four, then `}` at
        // the outer depth.
        --depth_;
        line_break_ = !empty;
      } else if (done.delimiter == Delimiter::Brace && !empty) {
        out_ += ' ';
      }
      if (line_break_) newline();
      // After a brace group among statements or items, the next one starts a line.
      line_break_ = done.delimiter == Delimiter::Brace && stack.back().lines;
      out_ += close_text(done.delimiter);
      last_ = Last::Close;
      continue;
    }
    const TokenStream& s = *level.stream;
    const TokenTree& tree = s[level.next++];
    // Looks within the same group only, so the last token of an invisible group sees no follower.
    bool followed_by_group = level.next < s.size() && s[level.next].is_group();
    if (line_break_ && last_ == Last::Close && !starts_item(tree)) line_break_ = false;  // `};`, `} else`, `{ 1 } > x`
    if (!tree.is_group()) {
      atom(tree, followed_by_group);
      // A joint `;` gets no break, as the next character has to touch it to keep the spacing the
      // same when the text is read again.
      if (level.lines && tree.is_punct(';') && tree.spacing == Spacing::Alone) line_break_ = true;
      continue;
    }
    bool lines = is_block(tree);
    if (tree.delimiter != Delimiter::None) {
      separate(space_before(tree, false));
      out_ += open_text(tree.delimiter);
      last_ = Last::Open;
      if (lines) {
        ++depth_;
        line_break_ = true;
      } else if (tree.delimiter == Delimiter::Brace && !tree.stream.empty()) {
        out_ += ' ';
      }
    }
    // An invisible group's tokens take the layout of the tokens around it.
    stack.push_back(Level{&tree.stream, 0, tree.delimiter, tree.delimiter == Delimiter::None ? level.lines : lines});
  }
  return std::move(out_);
}

// ---------------------------------------------------------------------------
// Stream comparison

std::string describe(const TokenTree& t) {
  switch (t.kind) {
    case TokenKind::Ident: return "ident `" + t.text + "`";
    case TokenKind::Literal: return "literal `" + t.text + "`";
    case TokenKind::Punct:
      return "punct `" + t.text + "` (" + (t.spacing == Spacing::Joint ? "joint" : "alone") + ")";
    case TokenKind::Group:
      if (t.delimiter == Delimiter::None) return "invisible group";
      return std::string("group `") + open_text(t.delimiter) + " … " + close_text(t.delimiter) + "`";
  }
  return "token";
}

// Compares kind, text, punctuation spacing and delimiter, but no spans. Groups with equal
// delimiters count as equal here; `first_difference` then goes through their contents.
bool same_token(const TokenTree& a, const TokenTree& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TokenKind::Punct: return a.text == b.text && a.spacing == b.spacing;
    case TokenKind::Group: return a.delimiter == b.delimiter;
    default: return a.text == b.text;
  }
}

}  // namespace

std::string to_string(const TokenStream& stream) { return Printer().print(stream); }

// Returns an empty string when the streams match, otherwise the place and both tokens. Comparing
// `f(a)` with an expected `f(b)` gives "token 2 > 1: expected ident `b`, found ident `a`".
std::string first_difference(const TokenStream& actual, const TokenStream& expected) {
  struct Level {
    const TokenStream* actual;
    const TokenStream* expected;
    std::size_t next;
  };
  std::vector<Level> stack;
  stack.push_back(Level{&actual, &expected, 0});
  auto where = [&] {
    std::string path = "token ";
    // One number for each open level, counted from 1. An outer level stays on its group until the
    // contents are done, so its number names that group.
    for (std::size_t i = 0; i < stack.size(); ++i) {
      if (i) path += " > ";
      path += std::to_string(stack[i].next + 1);
    }
    return path;
  };
  while (!stack.empty()) {
    Level& level = stack.back();
    std::size_t na = level.actual->size(), ne = level.expected->size();
    // The shorter stream ends first, so the longer one still has a token at `next` to describe.
    // With equal sizes the level is finished, and the enclosing one steps past its group.
    if (level.next == na || level.next == ne) {
      if (na < ne) return where() + ": expected " + describe((*level.expected)[level.next]) + ", found the end";
      if (na > ne) return where() + ": expected the end, found " + describe((*level.actual)[level.next]);
      stack.pop_back();
      if (!stack.empty()) ++stack.back().next;
      continue;
    }
    const TokenTree& a = (*level.actual)[level.next];
    const TokenTree& e = (*level.expected)[level.next];
    if (!same_token(a, e)) return where() + ": expected " + describe(e) + ", found " + describe(a);
    if (a.is_group()) {
      stack.push_back(Level{&a.stream, &e.stream, 0});
    } else {
      ++level.next;
    }
  }
  return "";
}

}  // namespace syntax
