// Semantic Versioning 2.0.0: parsing and precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/support/expected.h"

namespace runtime::support {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // dot-separated identifiers, without the leading "-"
  std::string build_metadata;  // dot-separated identifiers, without the leading "+"

  std::string to_string() const;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Parses the full grammar; the error names what is wrong.
Expected<SemVer, std::string> parse_semver(std::string_view text);

// Precedence as the standard defines it (build metadata is ignored).
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace runtime::support
