/*
 * Compiles a token template into a flat list of steps, then replays that list for each
 * instantiation. The constructor walks the lexed tree with an explicit stack and records steps
 * that refer to tokens and placeholder names by index. Expansion first resolves each name to a
 * stream, then runs the steps, building groups from the inside out. It only reads the template's
 * members, so one template can be instantiated repeatedly.
 */
#include "quote.hpp"

#include <stdexcept>

#include "lex.hpp"

namespace syntax {
namespace {

bool is_placeholder(const TokenTree& t) {
  // A one-letter name such as `T` stays an ordinary token, and so does `Self`, because of its
  // lower-case letters.
  if (!t.is_ident() || t.text.size() < 2 || t.text[0] < 'A' || t.text[0] > 'Z') return false;
  for (char c : t.text) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

}  // namespace

Template::Template(std::string_view text) {
  Result<TokenStream> lexed = lex_with_span(text, call_site);
  if (!lexed) throw std::logic_error("template does not lex: " + lexed.error().message);
  struct Level {
    const TokenStream* stream;
    std::size_t next;
    Delimiter delimiter;
  };
  TokenStream root = lexed.take();
  roots_ = root.size();
  std::vector<Level> stack{Level{&root, 0, Delimiter::None}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.stream->size()) {
      Delimiter d = level.delimiter;
      stack.pop_back();
      // The root level had no Open step, so it gets no Close; this keeps the two balanced.
      if (!stack.empty()) steps_.push_back(Step{Step::Close, d, 0});
      continue;
    }
    // `next` advances before any push: growing the stack can invalidate `level`, while `t` lives
    // in the stream's storage and stays valid.
    const TokenTree& t = (*level.stream)[level.next++];
    if (t.is_group()) {
      steps_.push_back(Step{Step::Open, t.delimiter, static_cast<std::uint32_t>(t.stream.size())});
      stack.push_back(Level{&t.stream, 0, t.delimiter});
      // The root is not counted: `a(b[c])` reaches a stack of 3 and a depth of 2.
      if (stack.size() - 1 > depth_) depth_ = stack.size() - 1;
    } else if (is_placeholder(t)) {
      std::uint32_t slot = 0;
      while (slot < names_.size() && names_[slot] != t.text) ++slot;
      // A repeated name reuses its slot, so one argument serves all its uses.
      if (slot == names_.size()) names_.push_back(t.text);
      steps_.push_back(Step{Step::Splice, Delimiter::None, slot});
    } else {
      steps_.push_back(Step{Step::Token, Delimiter::None, static_cast<std::uint32_t>(tokens_.size())});
      tokens_.push_back(t);
    }
  }
}

TokenStream Template::operator()(Span span, std::initializer_list<Argument> arguments) const {
  TokenStream out;
  expand_into(out, span, arguments);
  return out;
}

void Template::expand_into(TokenStream& out, Span span, std::initializer_list<Argument> arguments) const {
  // Bind every placeholder to its argument before making any token.
  const TokenStream* small[8];
  std::vector<const TokenStream*> large;
  const TokenStream** bound = small;
  if (names_.size() > 8) {
    large.resize(names_.size());
    bound = large.data();
  }
  for (std::size_t slot = 0; slot < names_.size(); ++slot) {
    bound[slot] = nullptr;
    for (const Argument& a : arguments) {
      if (a.first == names_[slot]) {
        // The first argument with a matching name wins.
        bound[slot] = a.second;
        break;
      }
    }
    // A null stream counts as missing. Throwing here leaves `out` untouched.
    if (bound[slot] == nullptr) throw std::logic_error("template placeholder `" + names_[slot] + "` not given");
  }

  std::size_t spliced = 0;
  for (std::size_t slot = 0; slot < names_.size(); ++slot) spliced += bound[slot]->size();
  out.reserve(out.size() + roots_ + spliced);

  // The contents of the groups being made, innermost last.
  std::vector<TokenStream> open;
  open.reserve(depth_);
  TokenStream* current = &out;
  for (const Step& step : steps_) {
    switch (step.kind) {
      case Step::Token:
        current->push(tokens_[step.index], span);
        break;
      case Step::Splice:
        current->append(*bound[step.index]);
        break;
      case Step::Open:
        open.emplace_back();
        current = &open.back();
        // Reserving allocates storage, so an empty group skips it.
        if (step.index != 0) current->reserve(step.index);
        break;
      case Step::Close: {
        // The contents must be moved out before the pop destroys them; the finished group then
        // goes to its parent, or to `out` at the top level.
        TokenStream contents = std::move(open.back());
        open.pop_back();
        current = open.empty() ? &out : &open.back();
        current->push(TokenTree::group(step.delimiter, std::move(contents), span, span, span));
        break;
      }
    }
  }
}

TokenTree format_ident(std::string_view prefix, std::string_view name, Span span) {
  // `r#` is valid only at the start of an identifier, so it cannot follow a prefix.
  if (name.substr(0, 2) == "r#") name.remove_prefix(2);
  std::string text;
  text.reserve(prefix.size() + name.size());
  text += prefix;
  text += name;
  return TokenTree::ident(std::move(text), span);
}

}  // namespace syntax
