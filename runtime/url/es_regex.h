// Regular expressions with ECMAScript syntax (the "v" flag's rules), checked
// and rewritten into PCRE2's syntax, then compiled (with its JIT when there
// is one) and matched on UTF-8 text. Internal to the URL layer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/support/expected.h"

namespace runtime::url::detail {

// The PCRE2 pattern for an ECMAScript pattern, or the syntax error.
Expected<std::string, std::string> translate_es_regex(std::string_view pattern);

class Regex {
 public:
  static Expected<Regex, std::string> compile(std::string_view es_pattern, bool ignore_case);

  // Runs the expression on subject (valid UTF-8) from its start, like
  // RegExp's exec with lastIndex 0. On a match, groups receives the
  // capture groups 1..n (absent for a group that took no part). Nothing when
  // the engine gives up (a resource limit), which callers treat as no match.
  std::optional<bool> exec(std::string_view subject, std::vector<std::optional<std::string>>* groups) const;

  size_t capture_count() const;

 private:
  struct Compiled;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace runtime::url::detail
