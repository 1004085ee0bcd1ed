// Every case of the URL Standard's parsing data, read at test time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/url/url.h"
#include "tests/conformance/json_file.h"

namespace {

using runtime::url::Url;

// index is the entry's position in the whole file and is used in test names.
struct UrlCase {
  size_t index;
  nlohmann::json data;
};

std::vector<UrlCase> load_cases() {
  std::vector<UrlCase> cases;
  const nlohmann::json all = conformance::load("urltestdata.json");
  for (size_t i = 0; i < all.size(); ++i) {
    // Non-object entries are skipped, but the index still counts them, so case names can skip
    // numbers.
    if (all[i].is_object()) cases.push_back({i, all[i]});
  }
  return cases;
}

class UrlConformance : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlConformance, Parses) {
  const nlohmann::json& c = GetParam().data;
  const std::string input = c["input"].get<std::string>();
  SCOPED_TRACE("input: " + input + (c["base"].is_string() ? "  base: " + c["base"].get<std::string>() : ""));
  // A case with no failure key expects the parse to succeed.
  const bool expect_failure = c.value("failure", false);

  std::optional<Url> base;
  if (c["base"].is_string()) {
    auto parsed_base = Url::parse(c["base"].get<std::string>());
    if (!parsed_base) {
      // A base that fails to parse counts as the expected failure, and the input is then not
      // parsed at all.
      EXPECT_TRUE(expect_failure) << "the base fails to parse";
      return;
    }
    base = *parsed_base;
  }
  auto url = Url::parse(input, base ? &*base : nullptr);
  if (expect_failure) {
    EXPECT_FALSE(url.has_value()) << "parsed as " << (url ? std::string(url->href()) : "");
    return;
  }
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->href(), c["href"].get<std::string>());
  // origin is checked only where the case gives one.
  if (c.contains("origin")) {
    EXPECT_EQ(url->origin(), c["origin"].get<std::string>());
  }
  EXPECT_EQ(url->protocol(), c["protocol"].get<std::string>());
  EXPECT_EQ(url->username(), c["username"].get<std::string>());
  EXPECT_EQ(url->password(), c["password"].get<std::string>());
  EXPECT_EQ(url->host(), c["host"].get<std::string>());
  EXPECT_EQ(url->hostname(), c["hostname"].get<std::string>());
  EXPECT_EQ(url->port(), c["port"].get<std::string>());
  EXPECT_EQ(url->pathname(), c["pathname"].get<std::string>());
  EXPECT_EQ(url->search(), c["search"].get<std::string>());
  EXPECT_EQ(url->hash(), c["hash"].get<std::string>());

  // The serialization parses back to itself.
  auto again = Url::parse(url->href());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->href(), url->href());
}

TEST(UrlConformanceData, IsReadable) {
  // Guards against a missing or unreadable file, which would otherwise instantiate no cases and
  // report nothing.
  EXPECT_FALSE(load_cases().empty()) << "no cases read from " << conformance::path_of("urltestdata.json");
}

// Named case_N after the file position, so a failing name leads straight to its entry.
INSTANTIATE_TEST_SUITE_P(UrlTestData, UrlConformance, testing::ValuesIn(load_cases()),
                         [](const testing::TestParamInfo<UrlCase>& param_info) {
                           return "case_" + std::to_string(param_info.param.index);
                         });

}  // namespace
