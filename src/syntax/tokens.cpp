#include "tokens.hpp"

#include <utility>

namespace syntax {

void TokenStream::release() noexcept {
  if (--trees_->sharers != 0) return;
  // Unlink nested storage onto a work list instead of recursing through the
  // destructors, so that a stream nested 100 000 deep is freed in constant
  // stack and without allocating. The list, linked through `next`, holds
  // storage that nothing shares any more.
  Storage* work = trees_;
  trees_ = nullptr;
  while (work != nullptr) {
    Storage* pending = work;
    work = pending->next;
    for (TokenTree& tree : pending->trees) {
      Storage* nested = tree.stream.trees_;
      if (nested == nullptr) continue;
      tree.stream.trees_ = nullptr;
      if (--nested->sharers == 0) {
        nested->next = work;
        work = nested;
      }
    }
    delete pending;
  }
}

void TokenStream::make_unique() {
  if (!trees_) {
    trees_ = new Storage;
  } else if (trees_->sharers != 1) {
    Storage* copy = new Storage{1, nullptr, trees_->trees};
    --trees_->sharers;
    trees_ = copy;
  }
}

void TokenStream::append(const TokenStream& other) {
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  make_unique();
  trees_->trees.insert(trees_->trees.end(), other.begin(), other.end());
}

void TokenStream::reserve(std::size_t n) {
  make_unique();
  // Growing at least geometrically keeps a stream that is reserved for and
  // appended to piece by piece linear in its size.
  std::vector<TokenTree>& trees = trees_->trees;
  if (n > trees.capacity()) trees.reserve(n > 2 * trees.capacity() ? n : 2 * trees.capacity());
}

TokenTree TokenTree::ident(std::string text, Span span) {
  TokenTree t;
  t.kind = TokenKind::Ident;
  t.text = std::move(text);
  t.span = span;
  return t;
}

TokenTree TokenTree::punct(char c, Spacing spacing, Span span) {
  TokenTree t;
  t.kind = TokenKind::Punct;
  t.text = std::string(1, c);
  t.spacing = spacing;
  t.span = span;
  return t;
}

TokenTree TokenTree::literal(std::string text, Span span) {
  TokenTree t;
  t.kind = TokenKind::Literal;
  t.text = std::move(text);
  t.span = span;
  return t;
}

TokenTree TokenTree::group(Delimiter d, TokenStream contents, Span span, Span open, Span close) {
  TokenTree t;
  t.kind = TokenKind::Group;
  t.delimiter = d;
  t.stream = std::move(contents);
  t.span = span;
  t.open = open;
  t.close = close;
  return t;
}

SourceMap::SourceMap() { locations_.push_back(SourceLocation{}); }

Span SourceMap::add(SourceLocation where) {
  locations_.push_back(where);
  return Span{static_cast<std::uint32_t>(locations_.size() - 1)};
}

SourceLocation SourceMap::location(Span span) const {
  if (span.id >= locations_.size()) return SourceLocation{};
  return locations_[span.id];
}

}  // namespace syntax
