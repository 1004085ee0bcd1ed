// Semantic Versioning 2.0.0: parsing, formatting and precedence.
// parse_semver accepts exactly MAJOR.MINOR.PATCH[-PRE-RELEASE][+BUILD] with no
// surrounding text; the three numbers must fit in 64 bits.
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

  // The canonical text, e.g. "1.2.3-rc.1+build.5".
  std::string to_string() const;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Parses the full grammar; the error is a short reason naming what is wrong.
Expected<SemVer, std::string> parse_semver(std::string_view text);

// Precedence as the standard defines it (build metadata is ignored).
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace runtime::support
