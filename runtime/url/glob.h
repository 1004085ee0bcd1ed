// Label globs: "*", "?" and bracket classes ("[a-z]", negated with "[!...]" or
// "[^...]"), matched against a whole label, case-sensitive. A compiled glob
// keeps its text and its tokens; literal runs match by plain comparison.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/support/expected.h"

namespace runtime::url {

struct GlobToken {
  enum class Kind { kLiteral, kAnyChar, kAnyString, kClass };
  Kind kind = Kind::kLiteral;
  std::string literal;                                // kLiteral
  bool negated = false;                               // kClass
  std::vector<std::pair<char32_t, char32_t>> ranges;  // kClass, inclusive
};

class Glob {
 public:
  // A malformed pattern, such as an unclosed "[", is an error.
  static Expected<Glob, std::string> compile(std::string_view pattern);

  bool matches(std::string_view label) const;
  const std::string& text() const;
  const std::vector<GlobToken>& tokens() const { return tokens_; }

 private:
  std::string text_;
  std::vector<GlobToken> tokens_;
  bool literal_only_ = true;
};

}  // namespace runtime::url
