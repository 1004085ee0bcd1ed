/*
 * Checks parse_semver, SemVer::to_string and compare_precedence against semantic versioning rules.
 * Valid inputs must split into their five parts and format back to the exact input. Invalid inputs
 * must fail with a reason naming the part and, for a stray byte, the character or hex value and
 * its zero-based offset. Precedence is checked over every pair of a strictly ascending list, and
 * build metadata must not affect precedence while still making versions unequal.
 */
#include "runtime/support/semver.h"

#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <string_view>
#include <vector>

namespace runtime::support {
namespace {

// Identifier strings are expected as written, leading zeros included where allowed.
struct ValidCase {
  std::string_view text;
  std::uint64_t major, minor, patch;
  std::string_view pre_release, build_metadata;
};

// The 64-bit limit binds only the three core numbers: the last row is their maximum, while a
// 23-digit pre-release identifier is accepted.
const ValidCase kValid[] = {
    {"0.1.0", 0, 1, 0, "", ""},
    {"0.0.4", 0, 0, 4, "", ""},
    {"10.20.30", 10, 20, 30, "", ""},
    {"1.1.2-prerelease+meta", 1, 1, 2, "prerelease", "meta"},
    {"1.1.2+meta-valid", 1, 1, 2, "", "meta-valid"},
    {"1.0.0-alpha.beta.1", 1, 0, 0, "alpha.beta.1", ""},
    {"1.0.0-alpha0.valid", 1, 0, 0, "alpha0.valid", ""},
    {"1.0.0-alpha.0valid", 1, 0, 0, "alpha.0valid", ""},
    {"1.0.0-0A.is.legal", 1, 0, 0, "0A.is.legal", ""},
    {"1.0.0-00a.-01", 1, 0, 0, "00a.-01", ""},  // not all digits: leading zeros allowed
    {"1.0.0-0", 1, 0, 0, "0", ""},
    {"1.0.0-alpha-a.b-c-somethinglong+build.1-aef.1-its-okay", 1, 0, 0, "alpha-a.b-c-somethinglong",
     "build.1-aef.1-its-okay"},
    {"1.2.3----RC-SNAPSHOT.12.9.1--.12+788", 1, 2, 3, "---RC-SNAPSHOT.12.9.1--.12", "788"},
    {"1.0.0+0.build.1-rc.10000aaa-kk-0.1", 1, 0, 0, "", "0.build.1-rc.10000aaa-kk-0.1"},
    {"1.0.0+001.0002", 1, 0, 0, "", "001.0002"},  // build identifiers keep leading zeros
    {"2.0.0-rc.1+build.123", 2, 0, 0, "rc.1", "build.123"},
    {"1.0.0-99999999999999999999999", 1, 0, 0, "99999999999999999999999", ""},
    {"18446744073709551615.18446744073709551615.18446744073709551615", 18446744073709551615u,
     18446744073709551615u, 18446744073709551615u, "", ""},
};

// The round trip through to_string proves nothing is normalised.
TEST(SemVerParse, AcceptsValidVersionsAndFormatsThemBack) {
  for (const auto& c : kValid) {
    SCOPED_TRACE(c.text);
    auto v = parse_semver(c.text);
    ASSERT_TRUE(v.has_value()) << v.error();
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->patch, c.patch);
    EXPECT_EQ(v->pre_release, c.pre_release);
    EXPECT_EQ(v->build_metadata, c.build_metadata);
    EXPECT_EQ(v->to_string(), c.text);
  }
}

struct InvalidCase {
  std::string_view text;
  std::string_view reason;
};

using namespace std::string_view_literals;

// The first fault met wins, so "1.2.3-+b" fails on the empty pre-release before reaching metadata.
// Positions count over the whole string: in "1.0.0-alpha_beta" the prefix takes 0 to 5 and "alpha"
// 6 to 10, so '_' is at 11. The sv literal keeps the trailing NUL in its length.
const InvalidCase kInvalid[] = {
    {"", "empty version"},
    {"1", "missing minor version"},
    {"1.", "missing minor version"},
    {"1.2", "missing patch version"},
    {"1.2.", "missing patch version"},
    {"01.1.1", "leading zero in major version"},
    {"1.01.1", "leading zero in minor version"},
    {"1.1.01", "leading zero in patch version"},
    {"00.0.0", "leading zero in major version"},
    {"18446744073709551616.0.0", "major version does not fit in 64 bits"},
    {"0.99999999999999999999.0", "minor version does not fit in 64 bits"},
    {"0.0.184467440737095516150", "patch version does not fit in 64 bits"},
    {"1.2.3-", "empty pre-release identifier"},
    {"1.2.3-+b", "empty pre-release identifier"},
    {"1.0.0-alpha..1", "empty pre-release identifier"},
    {"1.0.0-alpha.", "empty pre-release identifier"},
    {"1.2.3-0123", "leading zero in numeric pre-release identifier"},
    {"1.2.3-rc.01", "leading zero in numeric pre-release identifier"},
    {"1.2.3+", "empty build metadata identifier"},
    {"1.1.2+.123", "empty build metadata identifier"},
    {"1.2.3-a+b.", "empty build metadata identifier"},
    {"1.0.0-alpha_beta", "unexpected '_' at position 11 in pre-release"},
    {"1.2.3-rc 1", "unexpected ' ' at position 8 in pre-release"},
    {"1.2.3-\xc3\xa9", "unexpected byte 0xc3 at position 6 in pre-release"},
    {"9.8.7+meta+meta", "unexpected '+' at position 10 in build metadata"},
    {"9.8.7-whatever+meta+meta", "unexpected '+' at position 19 in build metadata"},
    {"v1.2.3", "unexpected 'v' at position 0"},
    {" 1.2.3", "unexpected ' ' at position 0"},
    {"1.2.3 ", "unexpected ' ' at position 5"},
    {"1.2.3\n", "unexpected byte 0x0a at position 5"},
    {"1.2.3\0"sv, "unexpected byte 0x00 at position 5"},
    {"+justmeta", "unexpected '+' at position 0"},
    {"-1.0.3-gamma+b7718", "unexpected '-' at position 0"},
    {"alpha.beta", "unexpected 'a' at position 0"},
    {"1.2-SNAPSHOT", "unexpected '-' at position 3"},
    {"1.2.3.4", "unexpected '.' at position 5"},
    {"1..3", "unexpected '.' at position 2"},
    {"1.2.x", "unexpected 'x' at position 4"},
};

// The streamed message runs only when the assertion fails, that is when v holds a value, so
// dereferencing it there is valid.
TEST(SemVerParse, RefusesInvalidVersionsWithAReason) {
  for (const auto& c : kInvalid) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    auto v = parse_semver(c.text);
    ASSERT_FALSE(v.has_value()) << v->to_string();
    EXPECT_EQ(v.error(), c.reason);
  }
}

// On a parse failure this records it and returns a default SemVer, so the comparison loops keep
// going.
SemVer parsed(std::string_view text) {
  auto v = parse_semver(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : SemVer{};
}

// Comparing every pair (i, j) with i <=> j checks strictness, reversal and self-equality at once.
// For example, pair (2, 3), "1.0.0-9" against "1.0.0-10", must come out less.
TEST(SemVerPrecedence, FollowsTheStandardOrdering) {
  // Each entry ranks strictly above the one before it.
  const std::vector<std::string_view> ascending = {
      "0.9.99",
      "1.0.0-0",
      "1.0.0-9",
      "1.0.0-10",  // numeric identifiers compare as numbers
      "1.0.0-18446744073709551615",
      "1.0.0-18446744073709551616",  // beyond 64 bits still numeric
      "1.0.0-Alpha",                 // numeric ranks below alphanumeric; ASCII order
      "1.0.0-alpha",
      "1.0.0-alpha.1",  // more identifiers rank higher
      "1.0.0-alpha.beta",
      "1.0.0-beta",
      "1.0.0-beta.2",
      "1.0.0-beta.11",
      "1.0.0-rc.1",
      "1.0.0",  // the release ranks above its pre-releases
      "1.0.1",
      "1.1.0",
      "2.0.0",
      "18446744073709551615.0.0",
  };
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      SCOPED_TRACE(std::string(ascending[i]) + " vs " + std::string(ascending[j]));
      const auto expected = i <=> j;
      EXPECT_EQ(compare_precedence(parsed(ascending[i]), parsed(ascending[j])), expected);
    }
  }
}

// Each pair ties in precedence yet operator!= still tells the versions apart.
TEST(SemVerPrecedence, IgnoresBuildMetadata) {
  const std::pair<std::string_view, std::string_view> same[] = {
      {"1.0.0+a", "1.0.0+b"},
      {"1.0.0-alpha+001", "1.0.0-alpha"},
      {"1.0.0+20130313144700", "1.0.0"},
  };
  for (const auto& [a, b] : same) {
    SCOPED_TRACE(std::string(a) + " vs " + std::string(b));
    EXPECT_EQ(compare_precedence(parsed(a), parsed(b)), std::strong_ordering::equal);
    EXPECT_NE(parsed(a), parsed(b));  // still different versions
  }
}

}  // namespace
}  // namespace runtime::support
