/*
 * Checks that token streams copy on write and survive the destruction of very deep nesting.
 */
#include <gtest/gtest.h>

#include "syntax/tokens.hpp"

using namespace syntax;

TEST(TokenStream, CopyOnWriteKeepsCopiesIndependent) {
  TokenStream a;
  a.push(TokenTree::ident("x", Span{1}));
  TokenStream b = a;
  b.push(TokenTree::punct(',', Spacing::Alone, Span{2}));
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(b.size(), 2u);
}

TEST(TokenStream, DeepNestingIsFreedWithoutRecursion) {
  TokenStream s;
  for (int i = 0; i < 200000; ++i) {
    TokenStream outer;
    // Wraps the previous stream in one more group, so the final destructor faces 200000 levels.
    outer.push(TokenTree::group(Delimiter::Parenthesis, std::move(s), Span{}));
    s = std::move(outer);
  }
  EXPECT_EQ(s.size(), 1u);
}
