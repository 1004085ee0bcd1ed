/*
 * Tests compile_origin_pattern and compile_label_pattern. An origin pattern keeps its source text
 * and compiles a URL pattern in which parts not given become "*". That pattern is matched against
 * URLs parsed by runtime::url::Url. Label patterns match whole window labels, case-sensitively,
 * with "*" as a wildcard.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/bridge/patterns.h"
#include "runtime/url/url.h"

namespace {

using runtime::bridge::compile_label_pattern;
using runtime::bridge::compile_origin_pattern;

// Returns false when either the pattern or the URL fails to parse, and records that failure in the
// test.
bool origin_matches(const std::string& pattern_text, const std::string& url_text) {
  auto pattern = compile_origin_pattern(pattern_text);
  EXPECT_TRUE(pattern) << pattern_text << ": " << pattern.error();
  auto url = runtime::url::Url::parse(url_text);
  EXPECT_TRUE(url) << url_text;
  return pattern && url && pattern->matches(*url);
}

TEST(OriginPattern, KeepsItsTextAndFillsWildcards) {
  auto pattern = compile_origin_pattern("https://example.com");
  ASSERT_TRUE(pattern) << pattern.error();
  EXPECT_EQ(pattern->text, "https://example.com");
  EXPECT_EQ(pattern->pattern->protocol(), "https");
  EXPECT_EQ(pattern->pattern->hostname(), "example.com");
  EXPECT_EQ(pattern->pattern->pathname(), "*");
  EXPECT_EQ(pattern->pattern->search(), "*");
  EXPECT_EQ(pattern->pattern->hash(), "*");

  auto slash = compile_origin_pattern("https://example.com/");
  ASSERT_TRUE(slash) << slash.error();
  EXPECT_EQ(slash->pattern->pathname(), "*");
  auto star = compile_origin_pattern("https://example.com/*");
  ASSERT_TRUE(star) << star.error();
  EXPECT_EQ(star->pattern->pathname(), "/*");
  EXPECT_EQ(star->pattern->search(), "*");
  // Path, query and fragment given in the text are kept without their "/"-less delimiters: "?" and
  // "#" are dropped.
  auto given = compile_origin_pattern("https://example.com/a?q=1#top");
  ASSERT_TRUE(given) << given.error();
  EXPECT_EQ(given->pattern->pathname(), "/a");
  EXPECT_EQ(given->pattern->search(), "q=1");
  EXPECT_EQ(given->pattern->hash(), "top");
}

TEST(OriginPattern, MatchesTheWholeHostOverHttpsOnly) {
  struct Case {
    const char* url;
    bool bare;   // "https://example.com"
    bool slash;  // "https://example.com/*"
  };
  // Both patterns accept the same URLs. Host case and the default port 443 do not matter. Another
  // port or scheme, a subdomain, an added suffix, a host inside the path and a shorter host are
  // all rejected.
  const Case cases[] = {
      {"https://example.com", true, true},
      {"https://example.com/", true, true},
      {"https://example.com/u", true, true},
      {"https://example.com/u/signin?next=%2Fu#frag", true, true},
      {"https://example.com/?", true, true},
      {"https://EXAMPLE.com/u", true, true},
      {"https://example.com:443/u", true, true},
      {"https://example.com:8443/u", false, false},
      {"http://example.com/u", false, false},
      {"wss://example.com/u", false, false},
      {"https://www.example.com/u", false, false},
      {"https://example.com.evil.test/u", false, false},
      {"https://evil.test/example.com", false, false},
      {"https://example.co/", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(origin_matches("https://example.com", c.url), c.bare) << c.url;
    EXPECT_EQ(origin_matches("https://example.com/*", c.url), c.slash) << c.url;
  }
}

TEST(OriginPattern, RefusesTextsWithoutAScheme) {
  // Texts without a scheme are refused, including a bare "*" and the empty text.
  for (const char* text : {"example.com", "/u/*", "*", ""}) {
    auto pattern = compile_origin_pattern(text);
    EXPECT_FALSE(pattern) << text;
  }
}

TEST(LabelPattern, MatchesWholeLabelsCaseSensitively) {
  auto main = compile_label_pattern("main");
  ASSERT_TRUE(main) << main.error();
  EXPECT_EQ(main->text(), "main");
  EXPECT_TRUE(main->matches("main"));
  for (const char* label : {"Main", "MAIN", "main2", "mai", "", " main", "main "}) {
    EXPECT_FALSE(main->matches(label)) << '"' << label << '"';
  }
  auto any = compile_label_pattern("aux-*");
  ASSERT_TRUE(any) << any.error();
  EXPECT_TRUE(any->matches("aux-1"));
  EXPECT_FALSE(any->matches("main"));
  // An unbalanced bracket does not compile.
  EXPECT_FALSE(compile_label_pattern("[main"));
}

}  // namespace
