/*
 * Checks Glob, which compiles a shell-style pattern and matches it against a whole label, per code
 * point and case-sensitively. Malformed brackets make compile return an error. The compiled glob
 * keeps its source text and its token list.
 */
#include "runtime/url/glob.h"

#include <gtest/gtest.h>

namespace {

using runtime::url::Glob;

TEST(Glob, MatchesWholeLabelCaseSensitive) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "", false},
      {"", "", true},
      {"*", "", true},
      {"*", "anything", true},
      {"main*", "main-2", true},
      {"*-view", "a-view", true},
      {"*-view", "a-view2", false},
      {"m?in", "moin", true},
      {"m?in", "min", false},
      {"?", "한", true},
      {"??", "한", false},
      {"w[0-9]", "w7", true},
      {"w[0-9]", "wx", false},
      {"w[!0-9]", "wx", true},
      {"w[^0-9]", "w7", false},
      {"[]]", "]", true},
      {"[a-]", "-", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaa", false},
      {"[가-힣]", "한", true},
      {"**x", "x", true},
  };
  for (const Case& c : cases) {
    auto glob = Glob::compile(c.pattern);
    ASSERT_TRUE(glob.has_value()) << c.pattern;
    EXPECT_EQ(glob->matches(c.label), c.matches) << c.pattern << " vs " << c.label;
  }
}

TEST(Glob, MalformedPatternsAreErrors) {
  // "[]" counts as unclosed because a ']' right after '[' is a literal.
  for (const char* pattern : {"[", "main[", "[abc", "[!", "[]", "[z-a]"}) {
    EXPECT_FALSE(Glob::compile(pattern).has_value()) << pattern;
  }
}

TEST(Glob, KeepsTextAndLiteralTokens) {
  auto glob = Glob::compile("main");
  ASSERT_TRUE(glob.has_value());
  EXPECT_EQ(glob->text(), "main");
  ASSERT_EQ(glob->tokens().size(), 1u);
  EXPECT_EQ(glob->tokens()[0].kind, runtime::url::GlobToken::Kind::kLiteral);
  EXPECT_EQ(glob->tokens()[0].literal, "main");

  auto mixed = Glob::compile("w?[ab]*");
  ASSERT_TRUE(mixed.has_value());
  // There is one token each for 'w', '?', '[ab]' and '*'.
  EXPECT_EQ(mixed->tokens().size(), 4u);
}

}  // namespace
