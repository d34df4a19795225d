/*
 * Implements the cursor that element parsers use to walk a token stream, plus the lookahead that
 * collects alternatives for an error message. Peek methods test the tokens at the cursor without
 * moving it, and each parse method repeats its peek first, so a failed parse consumes nothing.
 * Entering a group yields a new cursor over its contents, and destroying that cursor is what
 * reports tokens left unread. Trials run on a fork whose position and leftover record reach the
 * parent only through advance_to.
 */
#include "parse.hpp"

#include "elements.hpp"

namespace syntax {

namespace {

constexpr std::string_view end_of_input_prefix = "unexpected end of input, ";

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '`';
  out += text;
  out += '`';
  return out;
}

}  // namespace

// `_` is in the list, so an identifier token spelled `_` is refused as a name by peek_ident but
// still accepted by peek_any_ident.
bool is_reserved_word(std::string_view word) {
  static constexpr std::string_view words[] = {
      "_",      "abstract", "as",      "become", "box",   "break",  "const", "continue", "crate",   "do",
      "else",   "enum",     "extern",  "false",  "final", "fn",     "for",   "if",       "impl",    "in",
      "let",    "loop",     "macro",   "match",  "mod",   "move",   "mut",   "override", "priv",    "pub",
      "ref",    "return",   "Self",    "self",   "static", "struct", "super", "trait",    "true",    "type",
      "typeof", "unsafe",   "unsized", "use",    "virtual", "where", "while", "yield",
  };
  for (std::string_view reserved : words) {
    if (reserved == word) return true;
  }
  return false;
}

std::string_view delimiter_name(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "parentheses";
    case Delimiter::Bracket: return "square brackets";
    case Delimiter::Brace: return "curly braces";
    case Delimiter::None: break;
  }
  return "invisible group";
}

// ---- Input ----------------------------------------------------------------

struct Input::Trial {
  Unexpected record;
  // Counts the buffers pointing at this record: the fork itself, hence the initial 1, plus one for
  // each group buffer entered through it.
  std::size_t holders = 1;
};

// Leaves records_ false, so a top-level buffer never reports its own leftovers; parse_whole_input
// checks those itself after the parse.
Input::Input(const TokenStream& stream, Span end_span, Unexpected* unexpected)
    : stream_(stream), end_span_(end_span), unexpected_(unexpected) {}

Input::Input(const TokenStream& stream, std::size_t index, Span end_span, Unexpected* unexpected, bool records)
    : stream_(stream), index_(index), end_span_(end_span), unexpected_(unexpected), records_(records) {}

Input::Input(Input&& other) noexcept
    : stream_(std::move(other.stream_)),
      index_(other.index_),
      end_span_(other.end_span_),
      unexpected_(other.unexpected_),
      records_(other.records_),
      trial_(other.trial_) {
  // The source's destructor still runs. Without these resets it could report leftovers of a buffer
  // that lives on elsewhere, and would give up a holder share that has passed to the new object.
  other.records_ = false;
  other.unexpected_ = nullptr;
  other.trial_ = nullptr;
}

// Groups report in the order they are destroyed, and the first report wins, so a nested group
// closed before its parent takes precedence over it.
Input::~Input() {
  if (records_ && unexpected_ && !unexpected_->set && !is_empty()) {
    unexpected_->set = true;
    unexpected_->span = stream_[index_].error_span();
  }
  // Must come after the recording above: in a forked parse unexpected_ points into this very
  // Trial, which the last holder deletes.
  if (trial_ && --trial_->holders == 0) delete trial_;
}

const TokenTree* Input::peek_tree(std::size_t n) const {
  std::size_t at = index_ + n;
  return at < stream_.size() ? &stream_[at] : nullptr;
}

const TokenTree* Input::peek_token() const { return see_through(peek_tree()); }

Span Input::span() const {
  const TokenTree* next = peek_tree();
  return next ? next->error_span() : end_span_;
}

Error Input::error(std::string_view message) const {
  if (is_empty()) {
    std::string text(end_of_input_prefix);
    text += message;
    return Error::at(end_span_, std::move(text));
  }
  return Error::at(span(), std::string(message));
}

Error Input::error_no_prefix(std::string_view message) const { return Error::at(span(), std::string(message)); }

Input Input::fork() const {
  Input trial(stream_, index_, end_span_, nullptr, false);
  // With no record to commit to, the fork needs none either and nothing is allocated.
  if (unexpected_) {
    trial.trial_ = new Trial;
    trial.unexpected_ = &trial.trial_->record;
  }
  return trial;
}

// Only the index is copied, so the fork must come from this same buffer. Group buffers entered
// through the fork must be destroyed before this call, since they write their leftovers into the
// trial record on destruction and it is read just once, here.
void Input::advance_to(const Input& fork) {
  index_ = fork.index_;
  if (fork.trial_ && fork.trial_->record.set && unexpected_ && !unexpected_->set) *unexpected_ = fork.trial_->record;
}

// With mark 2 and the cursor at 5, the result holds trees 2, 3 and 4. A mark at or past the cursor
// gives an empty stream.
TokenStream Input::tokens_since(std::size_t mark) const {
  TokenStream out;
  if (mark >= index_) return out;
  if (mark == 0 && index_ == stream_.size()) return stream_;
  out.reserve(index_ - mark);
  for (std::size_t i = mark; i < index_; ++i) out.push(stream_[i]);
  return out;
}

const TokenTree* Input::next_tree() {
  const TokenTree* tree = peek_tree();
  if (tree) ++index_;
  return tree;
}

bool Input::peek_punct(std::string_view p) const {
  if (p.empty()) return false;
  // Only a single character can be the sole tree of an invisible group, so only this case looks
  // through one; longer punctuation is matched on the raw trees.
  if (p.size() == 1) {
    const TokenTree* tree = peek_token();
    return tree && tree->is_punct(p[0]);
  }
  for (std::size_t k = 0; k < p.size(); ++k) {
    const TokenTree* tree = peek_tree(k);
    if (!tree || !tree->is_punct(p[k])) return false;
    // The last character's spacing is not checked, which is why `..` also matches the start of
    // `..=`.
    if (k + 1 < p.size() && tree->spacing != Spacing::Joint) return false;
  }
  return true;
}

Result<Span> Input::parse_punct(std::string_view p) {
  if (!peek_punct(p)) return error_no_prefix("expected " + quoted(p));
  Span first = peek_token()->span;
  // One tree per character. This also holds for a single character inside an invisible group,
  // because the group is one tree of this buffer.
  index_ += p.size();
  return first;
}

bool Input::peek_keyword(std::string_view word) const {
  const TokenTree* tree = peek_token();
  return tree && tree->is_ident(word);
}

Result<Span> Input::parse_keyword(std::string_view word) {
  if (!peek_keyword(word)) return error("expected " + quoted(word));
  Span span = peek_token()->span;
  ++index_;
  return span;
}

bool Input::peek_ident() const {
  const TokenTree* tree = peek_token();
  return tree && tree->is_ident() && !is_reserved_word(tree->text);
}

Result<TokenTree> Input::parse_ident() {
  if (!peek_ident()) return error("expected identifier");
  // Copies the identifier from inside any invisible group, while the increment below steps over
  // the whole group.
  TokenTree ident = *peek_token();
  ++index_;
  return ident;
}

bool Input::peek_any_ident() const {
  const TokenTree* tree = peek_token();
  return tree && tree->is_ident();
}

Result<TokenTree> Input::parse_any_ident() {
  if (!peek_any_ident()) return error("expected identifier");
  TokenTree ident = *peek_token();
  ++index_;
  return ident;
}

namespace {

// `'` joint with an identifier, at the start of `stream` from `at`.
bool is_lifetime_at(const TokenStream& stream, std::size_t at) {
  if (at + 1 >= stream.size()) return false;
  const TokenTree& quote = stream[at];
  const TokenTree& name = stream[at + 1];
  // `_` is accepted as either token kind, so `'_` counts as a lifetime.
  return quote.is_punct('\'') && quote.spacing == Spacing::Joint && (name.is_ident() || name.is_punct('_'));
}

// A none-delimited group whose whole contents are one lifetime.
bool is_lifetime_group(const TokenTree* tree) {
  // Descends through nested single-tree groups until a level holds two trees; a level that is
  // empty or holds more than two ends the search.
  while (tree && tree->is_group(Delimiter::None)) {
    if (tree->stream.size() == 2) return is_lifetime_at(tree->stream, 0);
    if (tree->stream.size() != 1) return false;
    tree = &tree->stream[0];
  }
  return false;
}

// Requires that is_lifetime_group accepted `tree`; the descent relies on that and checks nothing
// itself.
void append_lifetime_of_group(const TokenTree* tree, TokenStream& out) {
  while (tree->stream.size() == 1) tree = &tree->stream[0];
  out.push(tree->stream[0]);
  out.push(tree->stream[1]);
}

}  // namespace

bool Input::peek_lifetime() const {
  // Uses the raw tree because a lifetime is two trees, and peek_token only looks through groups
  // holding one.
  const TokenTree* tree = peek_tree();
  if (!tree) return false;
  if (tree->is_punct('\'')) return is_lifetime_at(stream_, index_);
  return is_lifetime_group(tree);
}

Result<TokenStream> Input::parse_lifetime() {
  if (!peek_lifetime()) return error("expected lifetime");
  TokenStream out;
  const TokenTree* tree = peek_tree();
  if (tree->is_group()) {
    append_lifetime_of_group(tree, out);
    ++index_;
  } else {
    out.push(stream_[index_]);
    out.push(stream_[index_ + 1]);
    index_ += 2;
  }
  return out;
}

bool Input::peek_group(Delimiter d) const {
  const TokenTree* tree = peek_tree();
  return tree && tree->is_group(d);
}

Result<Input> Input::parse_group(Delimiter d) {
  if (!peek_group(d)) return error("expected " + std::string(delimiter_name(d)));
  const TokenTree& group = stream_[index_++];
  Input contents(group.stream, 0, group.close, unexpected_, true);
  // A group entered through a fork records into the fork's trial record,
  // which the sub-buffer keeps alive.
  contents.trial_ = trial_;
  // Balanced by the decrement in the destructor, so the record outlives the fork if a group buffer
  // is destroyed later.
  if (trial_) ++trial_->holders;
  return contents;
}

Result<TokenTree> Input::parse_group_tree(Delimiter d) {
  if (!peek_group(d)) return error("expected " + std::string(delimiter_name(d)));
  return stream_[index_++];
}

// ---- Lookahead ------------------------------------------------------------

bool Lookahead::peek_punct(std::string_view p) { return expect(quoted(p), input_.peek_punct(p)); }
bool Lookahead::peek_keyword(std::string_view word) { return expect(quoted(word), input_.peek_keyword(word)); }
bool Lookahead::peek_ident() { return expect("identifier", input_.peek_ident()); }
bool Lookahead::peek_lifetime() { return expect("lifetime", input_.peek_lifetime()); }
// The qualification is needed: inside this class the plain name would find the member function and
// hide the free one.
bool Lookahead::peek_literal() { return expect("literal", syntax::peek_literal(input_)); }
bool Lookahead::peek_group(Delimiter d) { return expect(delimiter_name(d), input_.peek_group(d)); }

// Records the description whether or not it matched, so error() is meaningful once every probe has
// failed. Asking twice lists an entry twice.
bool Lookahead::expect(std::string_view description, bool matched) {
  expected_.emplace_back(description);
  return matched;
}

// After probing `,`, an identifier and a literal, the message reads "expected one of: `,`,
// identifier, literal".
Error Lookahead::error() const {
  std::string message;
  switch (expected_.size()) {
    case 0:
      return input_.error_no_prefix("unexpected token");
    case 1:
      message = "expected " + expected_[0];
      break;
    case 2:
      message = "expected " + expected_[0] + " or " + expected_[1];
      break;
    default:
      message = "expected one of: ";
      for (std::size_t i = 0; i < expected_.size(); ++i) {
        if (i > 0) message += ", ";
        message += expected_[i];
      }
      break;
  }
  return input_.error(message);
}

// ---- Custom keywords ------------------------------------------------------

Result<Span> parse_custom_keyword(Input& input, std::string_view word) {
  const TokenTree* tree = input.peek_token();
  if (!tree || !tree->is_ident(word)) return input.error("expected " + quoted(word));
  // The span comes from the identifier itself, while next_tree consumes the enclosing invisible
  // group if there is one.
  Span span = tree->span;
  input.next_tree();
  return span;
}

}  // namespace syntax
