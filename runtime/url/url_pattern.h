// WHATWG URL Pattern: constructor-string parsing, compiling and matching.
//
// A component that is fixed text, or fixed text around one "*", is matched by
// plain comparison; any other is compiled to a regular expression (PCRE2, fed
// through an ECMAScript syntax check and rewrite).
//
// A pattern can be built from a constructor string in two steps, so that a
// caller may adjust the parsed components before compiling:
//   auto init = parse_constructor_string("https://example.com");
//   init->search = "*";
//   auto pattern = UrlPattern::create(*init);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/support/expected.h"
#include "runtime/url/url.h"

namespace runtime::url {

namespace detail {
struct PatternData;
}  // namespace detail

// The component dictionary (URLPatternInit); an absent member is not given.
struct UrlPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;
};

struct UrlPatternOptions {
  bool ignore_case = false;
};

// What is matched: a URL string (with an optional base URL) or a dictionary.
using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

struct UrlPatternComponentResult {
  std::string input;
  // Group name (or index) and the matched text; absent for an unmatched optional group.
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct UrlPatternResult {
  // What was matched: the input, and the base URL string when one was given.
  std::vector<UrlPatternInput> inputs;
  UrlPatternComponentResult protocol, username, password, hostname, port, pathname, search, hash;
};

// The standard's constructor-string parser: the components a string names,
// without compiling them.
Expected<UrlPatternInit, std::string> parse_constructor_string(std::string_view input);

class UrlPattern {
 public:
  static Expected<UrlPattern, std::string> create(std::string_view input,
                                                  std::optional<std::string_view> base_url = std::nullopt,
                                                  UrlPatternOptions options = {});
  static Expected<UrlPattern, std::string> create(const UrlPatternInit& init, UrlPatternOptions options = {});

  // An error when the input cannot be matched at all (for instance a dictionary
  // together with a base URL); otherwise whether it matches.
  Expected<bool, std::string> test(const UrlPatternInput& input,
                                   std::optional<std::string_view> base_url = std::nullopt) const;
  Expected<std::optional<UrlPatternResult>, std::string> exec(
      const UrlPatternInput& input, std::optional<std::string_view> base_url = std::nullopt) const;

  // Matches an already parsed URL: the fast path for checks on every call.
  bool test(const Url& url) const;

  // The compiled components' pattern strings.
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;
  bool has_regexp_groups() const;
  // Whether any component needs a regular expression; fixed text and text
  // around one "*" are matched by comparison.
  bool uses_regular_expression() const;

 private:
  UrlPattern() = default;

  // Compiled components, shared by copies: a compiled pattern never changes.
  std::shared_ptr<const detail::PatternData> data_;
};

}  // namespace runtime::url
