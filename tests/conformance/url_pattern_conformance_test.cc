// Every case of the URL Pattern Standard's data, read at test time, checked
// the way the standard's own test harness checks it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/url/url_pattern.h"
#include "tests/conformance/json_file.h"

namespace {

using nlohmann::json;
using runtime::url::Url;
using runtime::url::UrlPattern;
using runtime::url::UrlPatternComponentResult;
using runtime::url::UrlPatternInit;
using runtime::url::UrlPatternInput;
using runtime::url::UrlPatternOptions;
using runtime::url::UrlPatternResult;

// The eight components, in the order both checks below walk them.
const char* const kComponents[] = {"protocol", "username", "password", "hostname",
                                   "port",     "pathname", "search",   "hash"};

struct PatternCase {
  size_t index;
  json data;
};

// Unlike the URL data, every entry is kept, whatever its type.
std::vector<PatternCase> load_cases() {
  std::vector<PatternCase> cases;
  const json all = conformance::load("urlpatterntestdata.json");
  for (size_t i = 0; i < all.size(); ++i) cases.push_back({i, all[i]});
  return cases;
}

// Only the keys present are set; the others stay unset, which is not the same as an empty string.
// A non-string value throws from get.
UrlPatternInit to_init(const json& object) {
  UrlPatternInit init;
  auto read = [&object](const char* key, std::optional<std::string>& field) {
    if (object.contains(key)) field = object[key].get<std::string>();
  };
  read("protocol", init.protocol);
  read("username", init.username);
  read("password", init.password);
  read("hostname", init.hostname);
  read("port", init.port);
  read("pathname", init.pathname);
  read("search", init.search);
  read("hash", init.hash);
  read("baseURL", init.base_url);
  return init;
}

// Any name not listed falls through to the hash.
const std::string& component_pattern(const UrlPattern& pattern, const std::string& name) {
  if (name == "protocol") return pattern.protocol();
  if (name == "username") return pattern.username();
  if (name == "password") return pattern.password();
  if (name == "hostname") return pattern.hostname();
  if (name == "port") return pattern.port();
  if (name == "pathname") return pattern.pathname();
  if (name == "search") return pattern.search();
  return pattern.hash();
}

const UrlPatternComponentResult& component_result(const UrlPatternResult& result, const std::string& name) {
  if (name == "protocol") return result.protocol;
  if (name == "username") return result.username;
  if (name == "password") return result.password;
  if (name == "hostname") return result.hostname;
  if (name == "port") return result.port;
  if (name == "pathname") return result.pathname;
  if (name == "search") return result.search;
  return result.hash;
}

// The component as a URL's getter shows it, without its separator.
std::string base_component(const Url& url, const std::string& name) {
  // Drops the last character, the colon the protocol getter ends with.
  if (name == "protocol") {
    std::string_view p = url.protocol();
    return std::string(p.substr(0, p.size() - 1));
  }
  if (name == "hostname") return std::string(url.hostname());
  if (name == "port") return std::string(url.port());
  if (name == "pathname") return std::string(url.pathname());
  // Search and hash drop their leading '?' or '#', and an empty one stays empty; username and
  // password are never asked for here.
  if (name == "search") return std::string(url.search().empty() ? "" : url.search().substr(1));
  return std::string(url.hash().empty() ? "" : url.hash().substr(1));
}

// The pattern's constructor arguments; nothing when they cannot be given to
// this API at all (a dictionary together with a base URL).
std::optional<runtime::Expected<UrlPattern, std::string>> construct(const json& args) {
  UrlPatternOptions options;
  // The last argument is read as options when it is an object with ignoreCase; when the list holds
  // a lone dictionary, that object is the dictionary itself.
  if (!args.empty() && args.back().is_object() && args.back().contains("ignoreCase")) {
    options.ignore_case = args.back()["ignoreCase"].get<bool>();
  }
  // An empty argument list compiles an empty dictionary.
  if (args.empty()) return UrlPattern::create(UrlPatternInit{}, options);
  if (args[0].is_string()) {
    std::optional<std::string> base;
    if (args.size() > 1 && args[1].is_string()) base = args[1].get<std::string>();
    return UrlPattern::create(args[0].get<std::string>(), base, options);
  }
  // A dictionary followed by a base URL string has no overload here, so the case is marked as
  // unconstructible.
  if (args.size() > 1 && args[1].is_string()) return std::nullopt;
  // A dictionary, optionally followed by an options object.
  return UrlPattern::create(to_init(args[0]), options);
}

class UrlPatternConformance : public testing::TestWithParam<PatternCase> {};

TEST_P(UrlPatternConformance, CompilesAndMatches) {
  const json& entry = GetParam().data;
  SCOPED_TRACE("pattern: " + entry["pattern"].dump() + "  inputs: " + entry.value("inputs", json()).dump());
  // A construction error is given as expected_obj holding the string "error".
  const bool expect_error = entry.contains("expected_obj") && entry["expected_obj"] == "error";
  auto constructed = construct(entry["pattern"]);
  if (!constructed) {
    EXPECT_TRUE(expect_error) << "a dictionary with a base URL is refused by the interface itself";
    return;
  }
  if (expect_error) {
    EXPECT_FALSE(constructed->has_value())
        << "compiled, pathname " << (*constructed ? (*constructed)->pathname() : "");
    return;
  }
  ASSERT_TRUE(constructed->has_value()) << constructed->error();
  const UrlPattern& pattern = **constructed;

  const json& args = entry["pattern"];
  const json expected_obj = entry.value("expected_obj", json::object());
  const json empty_components = entry.value("exactly_empty_components", json::array());
  auto is_exactly_empty = [&empty_components](const std::string& c) {
    for (const auto& e : empty_components) {
      if (e == c) return true;
    }
    return false;
  };
  std::optional<Url> base;
  // The base for defaults comes from the dictionary's baseURL or from a second string argument;
  // either is parsed and dereferenced on the assumption that it parses.
  if (!args.empty() && args[0].is_object() && args[0].contains("baseURL")) {
    base = *Url::parse(args[0]["baseURL"].get<std::string>());
  } else if (args.size() > 1 && args[1].is_string()) {
    base = *Url::parse(args[1].get<std::string>());
  }
  // For each component, the ones before it in URL order whose presence in the dictionary makes it
  // default to the wildcard instead of to the base URL; username and password have none.
  static const std::map<std::string, std::vector<std::string>> kEarlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}}};
  // Derives each component's expected pattern in priority order: expected_obj, the exactly-empty
  // list, a non-empty dictionary value, the wildcard when an earlier component was given, the base
  // URL's value, and else the wildcard. For example, {pathname: "/a"} with a base whose protocol
  // is https expects protocol "https", pathname "/a", and search "*" because pathname, which comes
  // earlier, was given.
  for (const std::string component : kComponents) {
    std::string expected;
    if (expected_obj.contains(component)) {
      expected = expected_obj[component].get<std::string>();
    } else if (is_exactly_empty(component)) {
      expected = "";
    } else if (!args.empty() && args[0].is_object() && args[0].contains(component) &&
               !args[0][component].get<std::string>().empty()) {
      expected = args[0][component].get<std::string>();
    } else if (!args.empty() && args[0].is_object() &&
               std::any_of(kEarlier.at(component).begin(), kEarlier.at(component).end(),
                           [&args](const std::string& c) { return args[0].contains(c); })) {
      expected = "*";
    } else if (base && component != "username" && component != "password") {
      // Username and password never take the base's value and fall to the wildcard.
      expected = base_component(*base, component);
    } else {
      expected = "*";
    }
    EXPECT_EQ(component_pattern(pattern, component), expected) << "compiled pattern property " << component;
  }

  if (!entry.contains("inputs")) return;
  const json& inputs = entry["inputs"];
  // Without inputs, matching uses an empty dictionary.
  UrlPatternInput input = UrlPatternInit{};
  std::optional<std::string> input_base;
  if (!inputs.empty()) {
    if (inputs[0].is_string()) {
      input = inputs[0].get<std::string>();
    } else {
      input = to_init(inputs[0]);
    }
  }
  // A second input is the base URL string used for matching.
  if (inputs.size() > 1) input_base = inputs[1].get<std::string>();

  const json& expected_match = entry["expected_match"];
  // Both test and exec run on the same input, so their results can be checked against each other.
  auto tested = pattern.test(input, input_base);
  auto executed = pattern.exec(input, input_base);
  // "error" means both calls must fail outright, which is stricter than a mere no-match.
  if (expected_match == "error") {
    EXPECT_FALSE(tested.has_value());
    EXPECT_FALSE(executed.has_value());
    return;
  }
  ASSERT_TRUE(tested.has_value()) << tested.error();
  ASSERT_TRUE(executed.has_value()) << executed.error();
  EXPECT_EQ(*tested, !expected_match.is_null()) << "test() result";
  // A null expected_match means a clean no-match: test is false and exec yields an empty result.
  if (expected_match.is_null()) {
    EXPECT_FALSE(executed->has_value()) << "exec() matched";
    return;
  }
  ASSERT_TRUE(executed->has_value()) << "exec() did not match";
  const UrlPatternResult& result = **executed;

  // When the expected match gives no inputs of its own, the result must echo the case's inputs.
  const json expected_inputs = expected_match.contains("inputs") ? expected_match["inputs"] : inputs;
  ASSERT_EQ(result.inputs.size(), expected_inputs.size()) << "exec() result.inputs.length";
  for (size_t i = 0; i < result.inputs.size(); ++i) {
    if (const auto* text = std::get_if<std::string>(&result.inputs[i])) {
      EXPECT_EQ(json(*text), expected_inputs[i]);
      continue;
    }
    // Dictionary inputs are compared on six fields; username, password and the base URL are not
    // compared.
    const UrlPatternInit& got = std::get<UrlPatternInit>(result.inputs[i]);
    const UrlPatternInit want = to_init(expected_inputs[i]);
    EXPECT_EQ(got.protocol, want.protocol);
    EXPECT_EQ(got.hostname, want.hostname);
    EXPECT_EQ(got.pathname, want.pathname);
    EXPECT_EQ(got.search, want.search);
    EXPECT_EQ(got.hash, want.hash);
    EXPECT_EQ(got.port, want.port);
  }

  for (const std::string component : kComponents) {
    json expected_component;
    if (expected_match.contains(component)) {
      expected_component = expected_match[component];
    } else {
      // Components the expected match leaves out default to an empty input with an empty
      // whole-match group "0", or with no groups at all when the case lists them as exactly empty.
      expected_component = {{"input", ""}, {"groups", json::object()}};
      if (!is_exactly_empty(component)) expected_component["groups"]["0"] = "";
    }
    const UrlPatternComponentResult& got = component_result(result, component);
    EXPECT_EQ(got.input, expected_component["input"].get<std::string>()) << "exec() input of " << component;
    json got_groups = json::object();
    // An unmatched optional group becomes JSON null, so it can equal a null in the expected
    // groups.
    for (const auto& [name, value] : got.groups) got_groups[name] = value ? json(*value) : json();
    EXPECT_EQ(got_groups, expected_component["groups"]) << "exec() groups of " << component;
  }
}

// Guards against an unreadable file, which would leave no cases to run.
TEST(UrlPatternConformanceData, IsReadable) {
  EXPECT_FALSE(load_cases().empty()) << "no cases read from "
                                     << conformance::path_of("urlpatterntestdata.json");
}

// Named case_N after the entry's position in the file, as for the URL data.
INSTANTIATE_TEST_SUITE_P(UrlPatternTestData, UrlPatternConformance, testing::ValuesIn(load_cases()),
                         [](const testing::TestParamInfo<PatternCase>& param_info) {
                           return "case_" + std::to_string(param_info.param.index);
                         });

}  // namespace
