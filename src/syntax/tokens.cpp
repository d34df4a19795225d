#include "tokens.hpp"

#include <utility>

namespace syntax {

void TokenStream::release() {
  // Unlink nested storage onto a work list instead of recursing through the
  // destructors, so that a stream nested 100 000 deep is freed in constant stack.
  if (trees_.use_count() != 1) return;
  bool nested = false;
  for (const TokenTree& tree : *trees_) nested = nested || tree.stream.trees_ != nullptr;
  if (!nested) return;  // flat: the storage frees itself without recursing
  std::vector<std::shared_ptr<std::vector<TokenTree>>> work;
  work.push_back(std::move(trees_));
  while (!work.empty()) {
    std::shared_ptr<std::vector<TokenTree>> storage = std::move(work.back());
    work.pop_back();
    if (storage.use_count() != 1) continue;
    for (TokenTree& tree : *storage) {
      if (tree.stream.trees_) work.push_back(std::move(tree.stream.trees_));
    }
  }
}

void TokenStream::make_unique() {
  if (!trees_) {
    trees_ = std::make_shared<std::vector<TokenTree>>();
  } else if (trees_.use_count() != 1) {
    trees_ = std::make_shared<std::vector<TokenTree>>(*trees_);
  }
}

void TokenStream::push(TokenTree tree) {
  make_unique();
  trees_->push_back(std::move(tree));
}

void TokenStream::append(const TokenStream& other) {
  if (other.empty()) return;
  if (empty()) {
    trees_ = other.trees_;
    return;
  }
  make_unique();
  trees_->insert(trees_->end(), other.begin(), other.end());
}

void TokenStream::reserve(std::size_t n) {
  make_unique();
  trees_->reserve(n);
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
