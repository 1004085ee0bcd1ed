// Any text gives a value or a failure: invalid UTF-8, NUL bytes, huge inputs.
#include <gtest/gtest.h>

#include <string>

#include "runtime/url/glob.h"
#include "runtime/url/url.h"
#include "runtime/url/url_pattern.h"

namespace {

using runtime::url::Glob;
using runtime::url::parse_constructor_string;
using runtime::url::Url;
using runtime::url::UrlPattern;
using runtime::url::UrlPatternInit;

// One mebibyte of 'a', reused below as path, query, host and match subject.
const std::string kMegabyte(1 << 20, 'a');

// Ill-formed UTF-8 in the path, query and fragment does not fail the parse. The bad bytes turn
// into U+FFFD, which these components percent-encode as %EF%BF%BD. The same bytes in the host make
// the parse fail.
TEST(BadInput, InvalidUtf8IsReplacedLikeAUsvString) {
  auto url = Url::parse("https://www.horalis.example/u/\xFF\xC3(\xED\xA0\x80?\xF8#\x80");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->pathname(), "/u/%EF%BF%BD%EF%BF%BD(%EF%BF%BD%EF%BF%BD%EF%BF%BD");
  EXPECT_EQ(url->search(), "?%EF%BF%BD");
  EXPECT_EQ(url->hash(), "#%EF%BF%BD");
  EXPECT_FALSE(Url::parse("https://\xFF.example/").has_value());

  // UrlPattern does the same: its pathname shows the encoded replacement, so a subject with a
  // different ill-formed byte matches too. Inside a regexp group, the byte makes create fail. Glob
  // accepts it.
  auto pattern = UrlPattern::create("https://horalis.example/\xFF*");
  ASSERT_TRUE(pattern.has_value());
  EXPECT_EQ(pattern->pathname(), "/%EF%BF%BD*");
  EXPECT_TRUE(pattern->test(std::string("https://horalis.example/\xFE/x")).value());
  EXPECT_FALSE(UrlPattern::create("https://horalis.example/(\xFF)").has_value());
  EXPECT_TRUE(Glob::compile("m\xFF[\xFE]").has_value());
}

TEST(BadInput, NulBytes) {
  // The explicit length keeps the embedded NULs that a const char* constructor would stop at. 36
  // counts every character up to and including the final NUL.
  const std::string with_nul("https://www.horalis.example/u\0x?a\0#\0", 36);
  auto url = Url::parse(with_nul);
  ASSERT_TRUE(url.has_value());
  // A NUL in the path is percent-encoded as %00. One in the host fails the parse. NULs at both
  // ends of the input do not.
  EXPECT_EQ(url->pathname(), "/u%00x");
  EXPECT_FALSE(Url::parse(std::string("https://ho\0st/", 14)).has_value());
  EXPECT_TRUE(Url::parse(std::string("\0https://a/\0", 12)).has_value());

  auto pattern = UrlPattern::create(std::string("https://horalis.example/\0*", 26));
  ASSERT_TRUE(pattern.has_value());
  EXPECT_TRUE(pattern->test(with_nul).has_value());
  auto glob = Glob::compile(std::string("a\0b", 3));
  ASSERT_TRUE(glob.has_value());
  EXPECT_TRUE(glob->matches(std::string("a\0b", 3)));
  EXPECT_FALSE(glob->matches("a"));
}

TEST(BadInput, MegabyteInputs) {
  auto long_path = Url::parse("https://www.horalis.example/" + kMegabyte + "?" + kMegabyte);
  ASSERT_TRUE(long_path.has_value());
  // The pathname is the megabyte plus its leading '/'.
  EXPECT_EQ(long_path->pathname().size(), kMegabyte.size() + 1);
  EXPECT_TRUE(Url::parse("https://" + kMegabyte + "/").has_value());
  EXPECT_FALSE(Url::parse("https://\xC3\xA9" + kMegabyte + "/").has_value());  // over IDNA's length
  EXPECT_FALSE(Url::parse(std::string(1 << 20, '/')).has_value());
  EXPECT_TRUE(Url::parse("https://a/" + std::string(1 << 20, '.') + "/..").has_value());
  std::string dots;
  for (int i = 0; i < 200000; ++i) dots += "../";
  // Two hundred thousand '../' segments cannot climb above the root, so the path collapses to '/'.
  EXPECT_EQ(Url::parse("https://a/b/" + dots)->pathname(), "/");
  // Without a scheme, the text is resolved against long_path as base.
  EXPECT_TRUE(Url::parse(std::string(1 << 20, '@') + "x", &*long_path).has_value());

  auto pattern = UrlPattern::create("https://www.horalis.example/*");
  ASSERT_TRUE(pattern.has_value());
  // test on a parsed Url gives a plain bool. test on text gives a result that must be unwrapped
  // with value().
  EXPECT_TRUE(pattern->test(*long_path));
  EXPECT_TRUE(pattern->test(std::string(long_path->href())).value());

  EXPECT_TRUE(parse_constructor_string(kMegabyte).has_value());
  EXPECT_TRUE(parse_constructor_string(std::string(1 << 20, ':')).has_value());
  EXPECT_TRUE(parse_constructor_string(std::string(1 << 20, '{')).has_value());
  EXPECT_TRUE(UrlPattern::create("https://horalis.example/" + kMegabyte).has_value());
  // Unbalanced parentheses fail however long the input is: a megabyte of '(', a group left open
  // around half a megabyte more, and an outer group left open around a closed (?:...).
  EXPECT_FALSE(UrlPattern::create("https://horalis.example/" + std::string(1 << 20, '(')).has_value());
  EXPECT_FALSE(UrlPattern::create("https://horalis.example/(" + std::string(1 << 19, '(') + ")").has_value());
  EXPECT_FALSE(UrlPattern::create("https://h/((?:" + std::string(1 << 18, 'a') + ")").has_value());

  // Many named groups (the engine compiles up to 64 KiB of code), and a deeply nested
  // regular expression.
  std::string names = "/";
  for (int i = 0; i < 500; ++i) names += "{:n" + std::to_string(i) + "}";
  UrlPatternInit init;
  init.pathname = names;
  auto many = UrlPattern::create(init);
  ASSERT_TRUE(many.has_value()) << many.error();
  UrlPatternInit many_input;
  // Each named group needs at least one character, so a path of 500 x's gives each group one.
  many_input.pathname = "/" + std::string(500, 'x');
  EXPECT_TRUE(many->test(many_input).value());
  for (int i = 500; i < 20000; ++i) names += "{:n" + std::to_string(i) + "}";
  init.pathname = names;
  EXPECT_FALSE(UrlPattern::create(init).has_value());
  std::string nested = "/(";
  for (int i = 0; i < 100000; ++i) nested += "(?:";
  nested += "a";
  for (int i = 0; i < 100000; ++i) nested += ")";
  nested += ")";
  init.pathname = nested;
  EXPECT_FALSE(UrlPattern::create(init).has_value());

  // Matching a megabyte against a regular expression that backtracks.
  init.pathname = "/:a(a*)*b";
  auto slow = UrlPattern::create(init);
  ASSERT_TRUE(slow.has_value());
  UrlPatternInit input;
  input.pathname = "/" + std::string(1 << 20, 'a');
  // With no 'b' in the megabyte, the match must come back as a value, false, and not as an error.
  auto result = slow->test(input);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(*result);

  // A megabyte of '*' compiles and still rejects the 'a's, which have no final 'b'. A megabyte of
  // '[' never closes and fails.
  auto glob = Glob::compile(std::string(1 << 20, '*') + "b");
  ASSERT_TRUE(glob.has_value());
  EXPECT_FALSE(glob->matches(kMegabyte));
  EXPECT_FALSE(Glob::compile(std::string(1 << 20, '[')).has_value());
}

}  // namespace
