// Compiled URL Pattern components and the canonicalisation callbacks, shared
// by the constructor-string parser and the pattern itself. Internal.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/support/expected.h"
#include "runtime/url/es_regex.h"
#include "runtime/url/pattern_parser.h"

namespace runtime::url::detail {

using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct Component {
  std::string pattern;  // the generated pattern string
  std::vector<std::string> names;
  bool has_regexp_groups = false;
  // Fixed text, or head + one full wildcard + tail: matched without a regular
  // expression.
  bool plain = false;
  bool wildcard = false;
  std::string head, tail;
  std::optional<Regex> regex;

  // Whether input matches; on a match, groups (when given) get the named groups.
  bool match(std::string_view input, Groups* groups) const;
};

Expected<Component, std::string> compile_component(std::string_view input, EncodingCallback encode,
                                                   const PatternOptions& options);
bool matches_special_scheme(const Component& protocol);

Expected<std::string, std::string> canonicalize_protocol(std::string_view value);

struct PatternData {
  // protocol, username, password, hostname, port, pathname, search, hash
  std::array<Component, 8> components;
};

}  // namespace runtime::url::detail
