/*
 * Checks UrlPattern as the permission set uses it: origin patterns built from constructor strings,
 * their exact-host matching, and general features such as named and regexp groups, modifiers and
 * ignore-case. create returns an error value for a bad pattern. test and exec on text return a
 * value that may itself be an error. For exec, the inner optional is empty when nothing matches.
 * One test checks that comparison matching agrees with the regular-expression path.
 */
#include "runtime/url/url_pattern.h"

#include <gtest/gtest.h>

namespace {

using runtime::url::parse_constructor_string;
using runtime::url::Url;
using runtime::url::UrlPattern;
using runtime::url::UrlPatternInit;

// What the permission set does with an origin pattern text.
runtime::Expected<UrlPattern, std::string> compile_origin_pattern(std::string_view text) {
  auto init = parse_constructor_string(text);
  if (!init) return runtime::unexpected(init.error());
  if (!init->protocol) return runtime::unexpected(std::string("no scheme"));
  if (!init->search || init->search->empty()) init->search = "*";
  if (!init->hash || init->hash->empty()) init->hash = "*";
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  return UrlPattern::create(*init);
}

TEST(UrlPattern, ConstructorStringGivesTheNamedComponentsOnly) {
  // Giving a hostname makes the port empty rather than unset. Pathname, search, hash and username
  // stay unset.
  auto bare = parse_constructor_string("https://horalis.example");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->protocol, "https");
  EXPECT_EQ(bare->hostname, "horalis.example");
  EXPECT_EQ(bare->port, "");
  EXPECT_FALSE(bare->pathname.has_value());
  EXPECT_FALSE(bare->search.has_value());
  EXPECT_FALSE(bare->hash.has_value());
  EXPECT_FALSE(bare->username.has_value());

  auto with_path = parse_constructor_string("https://www.horalis.example/*");
  ASSERT_TRUE(with_path.has_value());
  EXPECT_EQ(with_path->pathname, "/*");
  EXPECT_FALSE(with_path->search.has_value());

  auto no_scheme = parse_constructor_string("horalis.example");
  ASSERT_TRUE(no_scheme.has_value());
  EXPECT_FALSE(no_scheme->protocol.has_value());
  // With no scheme and no base URL, create fails.
  EXPECT_FALSE(UrlPattern::create("horalis.example").has_value());
  EXPECT_FALSE(compile_origin_pattern("/u/*").has_value());
}

TEST(UrlPattern, OriginPatternsCompileWithoutRegularExpressions) {
  struct Case {
    const char* text;
    const char* hostname;
    const char* pathname;
  };
  const Case cases[] = {
      {"https://horalis.example", "horalis.example", "*"},
      {"https://horalis.example/*", "horalis.example", "/*"},
      {"https://www.horalis.example", "www.horalis.example", "*"},
      {"https://www.horalis.example/*", "www.horalis.example", "/*"},
  };
  for (const Case& c : cases) {
    auto pattern = compile_origin_pattern(c.text);
    ASSERT_TRUE(pattern.has_value()) << c.text << ": " << pattern.error();
    // With '*' or fixed text in every component, no regular expression is built. Username was left
    // unset and comes out as '*'.
    EXPECT_FALSE(pattern->uses_regular_expression()) << c.text;
    EXPECT_FALSE(pattern->has_regexp_groups());
    EXPECT_EQ(pattern->protocol(), "https");
    EXPECT_EQ(pattern->hostname(), c.hostname);
    EXPECT_EQ(pattern->port(), "");
    EXPECT_EQ(pattern->pathname(), c.pathname);
    EXPECT_EQ(pattern->search(), "*");
    EXPECT_EQ(pattern->hash(), "*");
    EXPECT_EQ(pattern->username(), "*");
  }
}

TEST(UrlPattern, OriginPatternsMatchExactlyTheirHost) {
  struct Case {
    const char* url;
    bool service;  // patterns 1 and 2
    bool portal;   // patterns 3 and 4
  };
  // Upper-case hosts and an explicit :443 are canonicalised and still match. Credentials pass
  // because username is '*'. Another scheme, another port, a subdomain, the host inside the path
  // and a longer host all fail.
  const Case cases[] = {
      {"https://www.horalis.example/u", false, true},
      {"https://www.horalis.example/u/timetable?week=3#today", false, true},
      {"https://www.horalis.example", false, true},
      {"https://WWW.HORALIS.EXAMPLE:443/auth/?x#y", false, true},
      {"https://horalis.example/", true, false},
      {"https://horalis.example/any/path?q=1#f", true, false},
      {"https://user:pw@horalis.example/", true, false},
      {"http://www.horalis.example/u", false, false},
      {"https://www.horalis.example:8443/u", false, false},
      {"https://a.www.horalis.example/u", false, false},
      {"https://evil.example/www.horalis.example", false, false},
      {"https://horalis.example.evil.example/", false, false},
      {"wss://www.horalis.example/u", false, false},
  };
  std::vector<UrlPattern> patterns;
  for (const char* text : {"https://horalis.example", "https://horalis.example/*",
                           "https://www.horalis.example", "https://www.horalis.example/*"}) {
    patterns.push_back(*compile_origin_pattern(text));
  }
  for (const Case& c : cases) {
    auto url = Url::parse(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    // Each URL is tried both as a parsed Url and as text, and both routes must give the same
    // answer.
    for (size_t i = 0; i < patterns.size(); ++i) {
      const bool expected = i < 2 ? c.service : c.portal;
      EXPECT_EQ(patterns[i].test(*url), expected) << c.url << " against pattern " << i + 1;
      auto by_string = patterns[i].test(std::string(c.url));
      ASSERT_TRUE(by_string.has_value());
      EXPECT_EQ(*by_string, expected) << c.url << " as text against pattern " << i + 1;
    }
  }
}

TEST(UrlPattern, ExecGivesNamedAndNumberedGroups) {
  // ':sub' captures one host label and ':page' one path segment. The trailing '*' captures the
  // rest, slashes included, under the numbered name "0".
  auto pattern = UrlPattern::create("https://:sub.horalis.example/u/:page/*");
  ASSERT_TRUE(pattern.has_value());
  auto result = pattern->exec(std::string("https://www.horalis.example/u/timetable/week/3?x"));
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->has_value());
  const auto& r = **result;
  ASSERT_EQ(r.hostname.groups.size(), 1u);
  EXPECT_EQ(r.hostname.groups[0].first, "sub");
  EXPECT_EQ(r.hostname.groups[0].second, "www");
  ASSERT_EQ(r.pathname.groups.size(), 2u);
  EXPECT_EQ(r.pathname.groups[0],
            std::make_pair(std::string("page"), std::optional<std::string>("timetable")));
  EXPECT_EQ(r.pathname.groups[1], std::make_pair(std::string("0"), std::optional<std::string>("week/3")));
  // The search input is the query without its '?'.
  EXPECT_EQ(r.search.input, "x");
  // inputs holds the single string passed to exec.
  ASSERT_EQ(r.inputs.size(), 1u);

  auto miss = pattern->exec(std::string("https://www.horalis.example/v/x"));
  ASSERT_TRUE(miss.has_value());
  EXPECT_FALSE(miss->has_value());
}

TEST(UrlPattern, RegexpGroupsModifiersAndIgnoreCase) {
  struct Case {
    const char* pathname;
    bool ignore_case;
    const char* input;
    bool matches;
  };
  // ':id?' makes the '/' before it optional along with the group, so "/u" matches and "/u/" does
  // not. '+' needs one or more segments, while '*' allows none. The '/' before '(a|b)+' repeats
  // with each occurrence, so "/a/b/b" matches and "/abba" does not. The lookbehind sees '/' before
  // 'b', not 'a'.
  const Case cases[] = {
      {"/u/:id(\\d+)", false, "/u/42", true},
      {"/u/:id(\\d+)", false, "/u/4x", false},
      {"/u/:id?", false, "/u", true},
      {"/u/:id?", false, "/u/", false},
      {"/files/:path+", false, "/files/a/b/c", true},
      {"/files/:path+", false, "/files", false},
      {"/files/:path*", false, "/files", true},
      {"/u{/old}?/x", false, "/u/old/x", true},
      {"/u{/old}?/x", false, "/u/x", true},
      {"/Timetable", true, "/timeTABLE", true},
      {"/Timetable", false, "/timeTABLE", false},
      {"/(a|b)+", false, "/a/b/b", true},
      {"/(a|b)+", false, "/abba", false},
      {"/((?<=a)b)", false, "/b", false},
  };
  for (const Case& c : cases) {
    UrlPatternInit init;
    init.pathname = c.pathname;
    // The braced second argument sets the case-insensitive option.
    auto pattern = UrlPattern::create(init, {c.ignore_case});
    ASSERT_TRUE(pattern.has_value()) << c.pathname << ": " << pattern.error();
    UrlPatternInit input;
    input.pathname = c.input;
    auto result = pattern->test(input);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, c.matches) << c.pathname << " vs " << c.input;
  }
}

// Components of fixed text around at most one "*" are matched by comparison;
// with ignoreCase they go through the regular expression instead. On lowercase
// inputs both must agree, groups included.
TEST(UrlPattern, ComparisonMatchingAgreesWithTheRegularExpression) {
  const char* const patterns[] = {"/*", "/u/*", "/u", "", "/u/*/x", "{/u}/*", "/a%20b/*"};
  const char* const inputs[] = {"", "/", "/u", "/u/", "/u/timetable", "/u/x", "/uu", "/u/a/x", "/a b/c", "x"};
  for (const char* text : patterns) {
    UrlPatternInit init;
    init.pathname = text;
    auto plain = UrlPattern::create(init);
    auto regex = UrlPattern::create(init, {true});
    ASSERT_TRUE(plain.has_value() && regex.has_value()) << text;
    EXPECT_FALSE(plain->uses_regular_expression()) << text;
    EXPECT_TRUE(regex->uses_regular_expression()) << text;
    // The pattern text is the same whichever way the component is matched.
    EXPECT_EQ(plain->pathname(), regex->pathname());
    for (const char* path : inputs) {
      UrlPatternInit input;
      input.pathname = path;
      auto a = plain->exec(input);
      auto b = regex->exec(input);
      ASSERT_TRUE(a.has_value() && b.has_value());
      // Groups are compared only on a match. On a miss, both must miss.
      ASSERT_EQ(a->has_value(), b->has_value()) << text << " vs " << path;
      if (a->has_value()) {
        EXPECT_EQ((*a)->pathname.groups, (*b)->pathname.groups) << text << " vs " << path;
      }
    }
  }
}

TEST(UrlPattern, ErrorsAreValues) {
  // Invalid patterns.
  for (const char* text :
       {"https://(", "https://host/:id(\\d", "https://host/:a/:a", "https://host/(?x)", "https://host/([)",
        "https://host/(\\H)", "https://host:99999/", "https://ho st/"}) {
    // These are an unclosed group, an unclosed regexp, a repeated name, a "(?x)" group, an
    // unclosed class, an unknown escape, a port above 65535 and a space in the host.
    EXPECT_FALSE(UrlPattern::create(text).has_value()) << text;
  }
  // A component dictionary cannot go with a base URL.
  auto pattern = UrlPattern::create("https://horalis.example/*");
  ASSERT_TRUE(pattern.has_value());
  // Both give an error value, which is distinct from a non-match.
  EXPECT_FALSE(pattern->test(UrlPatternInit{}, "https://horalis.example").has_value());
  EXPECT_FALSE(pattern->exec(UrlPatternInit{}, "https://horalis.example").has_value());
  // An input that is no URL does not match.
  EXPECT_EQ(pattern->test(std::string("not a url")).value(), false);
  EXPECT_EQ(pattern->test(std::string("/x"), std::string_view("https://horalis.example")).value(), true);
}

TEST(UrlPattern, CopiesShareTheCompiledPattern) {
  auto pattern = UrlPattern::create("https://horalis.example/:x(\\d+)");
  ASSERT_TRUE(pattern.has_value());
  const UrlPattern copy = *pattern;
  EXPECT_TRUE(copy.test(*Url::parse("https://horalis.example/12")));
  EXPECT_EQ(copy.pathname(), pattern->pathname());
}

}  // namespace
