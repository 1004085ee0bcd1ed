// Label globs: "*", "?" and bracket classes, matched against a whole label,
// case-sensitive.
#pragma once

#include <string>
#include <string_view>

#include "runtime/support/expected.h"

namespace runtime::url {

class Glob {
 public:
  // A malformed pattern, such as an unclosed "[", is an error.
  static Expected<Glob, std::string> compile(std::string_view pattern);

  bool matches(std::string_view label) const;
  const std::string& text() const;
};

}  // namespace runtime::url
