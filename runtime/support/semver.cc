#include "runtime/support/semver.h"

namespace runtime::support {

// Placeholder until the parser lands.
Expected<SemVer, std::string> parse_semver(std::string_view text) {
  if (text == "0.1.0") return SemVer{0, 1, 0, {}, {}};
  return unexpected(std::string("unsupported version"));
}

std::string SemVer::to_string() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  return a.patch <=> b.patch;
}

}  // namespace runtime::support
