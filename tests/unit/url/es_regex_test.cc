// The ECMAScript syntax front end of the regular expressions.
#include "runtime/url/es_regex.h"

#include <gtest/gtest.h>

namespace {

using runtime::url::detail::Regex;

// compile takes the pattern and an ignore-case flag. exec takes the subject and an optional group
// vector. Its result is checked for an error before its value is read.
TEST(EsRegex, MatchesWithEcmaScriptMeaning) {
  struct Case {
    const char* pattern;
    const char* subject;
    bool matches;
  };
  // \d stays ASCII, while \s and the rule that '.' skips line terminators follow Unicode. The
  // class rows use subtraction (--), intersection (&&) and \q{} string alternatives. A
  // backreference to a group that took no part matches empty.
  const Case cases[] = {
      {"^\\d+$", "0123", true},
      {"^\\d+$", "\xD9\xA3", false},    // ARABIC-INDIC DIGIT THREE is no \d
      {"^\\s$", "\xE3\x80\x80", true},  // IDEOGRAPHIC SPACE is \s
      {"^.$", "\n", false},
      {"^.$", "\xE2\x80\xA8", false},
      {"^(?s:.)$", "\n", true},
      {"^\\u{1F6B2}$", "\xF0\x9F\x9A\xB2", true},
      {"^\\uD83D\\uDEB2$", "\xF0\x9F\x9A\xB2", true},
      {"^[\\p{L}--[a-z]]$", "A", true},
      {"^[\\p{L}--[a-z]]$", "a", false},
      {"^[\\w&&[0-3]]$", "2", true},
      {"^[\\w&&[0-3]]$", "7", false},
      {"^[\\q{abc|d}]$", "abc", true},
      {"^[^\\d]$", "x", true},
      {"^(?<y>a)\\k<y>$", "aa", true},
      {"^(a)?\\1b$", "b", true},
      {"^(?<=x)", "x", false},
      {"^a{2,3}$", "aaaa", false},
      {"^\\x41\\cJ$", "A\n", true},
  };
  for (const Case& c : cases) {
    auto regex = Regex::compile(c.pattern, false);
    ASSERT_TRUE(regex.has_value()) << c.pattern << ": " << regex.error();
    auto result = regex->exec(c.subject, nullptr);
    ASSERT_TRUE(result.has_value()) << c.pattern;
    EXPECT_EQ(*result, c.matches) << c.pattern << " on " << c.subject;
  }
}

// Each text must fail at compile time. Among them are a negated class holding a multi-character
// string and a repeated group name.
TEST(EsRegex, RejectsWhatEcmaScriptRejects) {
  for (const char* pattern :
       {"\\H",         "a{",      "a}",   "]",           "(",         "a)",  "\\1", "(?<a>x)(?<a>y)",
        "\\k<b>",      "[a-\\d]", "[(]",  "[a&&&b]",     "[a--]",     "\\-", "*",   "(?=a)*",
        "\\u{110000}", "[z-a]",   "\\c1", "\\p{Nope=X}", "[^\\q{ab}]"}) {
    EXPECT_FALSE(Regex::compile(pattern, false).has_value()) << pattern;
  }
}

TEST(EsRegex, UnmatchedGroupsStayAbsent) {
  auto regex = Regex::compile("^(.*)(.*)?$", false);
  ASSERT_TRUE(regex.has_value());
  // Gets one entry per capturing group, not counting the whole match. The first group takes all of
  // "foobar", so the optional second group could only match empty. ECMAScript refuses an empty
  // quantified iteration, so the second group stays nullopt rather than empty.
  std::vector<std::optional<std::string>> groups;
  ASSERT_EQ(regex->exec("foobar", &groups), true);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], "foobar");
  EXPECT_EQ(groups[1], std::nullopt);
}

TEST(EsRegex, IgnoreCase) {
  auto regex = Regex::compile("^stra\\u00DFe$", true);
  ASSERT_TRUE(regex.has_value());
  EXPECT_EQ(regex->exec("STRA\xC3\x9F"
                        "E",
                        nullptr),
            true);
}

}  // namespace
