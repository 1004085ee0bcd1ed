/*
 * Parses and compares Semantic Versioning strings. A single-pass Parser walks the text with one
 * cursor: it reads the three numbers, then the optional pre-release and build parts, and returns
 * the first error it meets. When a character is at fault, the error names it and its position.
 * Precedence compares the three numbers, then the pre-release identifiers one at a time; numeric
 * identifiers compare by magnitude even beyond 64 bits and the rest in ASCII order. Build metadata
 * never takes part in precedence, and to_string writes the parts back with their separators.
 */
#include "runtime/support/semver.h"

#include <cstddef>
#include <limits>

namespace runtime::support {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

constexpr bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  // An empty string is not all digits, so an empty identifier never counts as numeric.
  return !s.empty();
}

// "'v'" for printable characters, "byte 0x0a" for the rest.
std::string describe(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Only printable ASCII (0x20 to 0x7E) is quoted; everything else is shown as two lowercase hex
  // digits.
  if (byte >= 0x20 && byte < 0x7f) return std::string("'") + c + "'";
  constexpr char hex[] = "0123456789abcdef";
  return std::string("byte 0x") + hex[byte >> 4] + hex[byte & 0xf];
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Each step stops at the first failure. The order of steps matters because expect() and number()
  // both read and advance the shared pos_.
  Expected<SemVer, std::string> parse() {
    if (text_.empty()) return unexpected(std::string("empty version"));
    SemVer version;
    if (auto s = number("major", version.major); !s) return unexpected(std::move(s).error());
    if (auto s = expect('.', "minor"); !s) return unexpected(std::move(s).error());
    if (auto s = number("minor", version.minor); !s) return unexpected(std::move(s).error());
    if (auto s = expect('.', "patch"); !s) return unexpected(std::move(s).error());
    if (auto s = number("patch", version.patch); !s) return unexpected(std::move(s).error());
    if (at('-')) {
      ++pos_;
      // The pre-release part stops at '+' so the build part is left for the next step. Build
      // metadata runs to the end and does not forbid leading zeros: "1.0.0+001" parses while
      // "1.0.0-01" fails.
      auto pre = identifiers("pre-release", '+', true);
      if (!pre) return unexpected(std::move(pre).error());
      version.pre_release = std::string(*pre);
    }
    if (at('+')) {
      ++pos_;
      auto build = identifiers("build metadata", '\0', false);
      if (!build) return unexpected(std::move(build).error());
      version.build_metadata = std::string(*build);
    }
    // Leftover text, such as the trailing space in "1.2.3 ", is reported with its character and
    // position.
    if (pos_ != text_.size()) return unexpected(unexpected_here());
    return version;
  }

 private:
  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  std::string unexpected_here() const {
    return "unexpected " + describe(text_[pos_]) + " at position " + std::to_string(pos_);
  }

  Status expect(char c, const char* next_part) {
    if (at(c)) {
      ++pos_;
      return {};
    }
    // At the end of the text the message names the missing part, e.g. "1.2" gives "missing patch
    // version".
    if (pos_ == text_.size()) return unexpected(std::string("missing ") + next_part + " version");
    return unexpected(unexpected_here());
  }

  Status number(const char* part, std::uint64_t& out) {
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      // Overflow is checked before multiplying: value*10+digit fits only when value <=
      // (max-digit)/10. So 18446744073709551615 parses, but any longer digit run fails.
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        return unexpected(std::string(part) + " version does not fit in 64 bits");
      }
      value = value * 10 + digit;
      ++pos_;
    }
    if (pos_ == start) {
      if (pos_ == text_.size()) return unexpected(std::string("missing ") + part + " version");
      return unexpected(unexpected_here());
    }
    // A lone "0" is allowed. "01" is rejected only after the whole digit run has been read.
    if (pos_ - start > 1 && text_[start] == '0') {
      return unexpected(std::string("leading zero in ") + part + " version");
    }
    out = value;
    return {};
  }

  // Dot-separated, non-empty identifiers of [0-9A-Za-z-], up to `stop` or the
  // end; with `numeric_rules`, all-digit identifiers may not have leading zeros.
  Expected<std::string_view, std::string> identifiers(const char* part, char stop, bool numeric_rules) {
    const std::size_t start = pos_;
    std::size_t id_start = pos_;
    for (;; ++pos_) {
      // With stop set to '\0', only the end of the text ends the run.
      const bool end = pos_ == text_.size() || (stop != '\0' && text_[pos_] == stop);
      if (end || text_[pos_] == '.') {
        const auto id = text_.substr(id_start, pos_ - id_start);
        // This catches an empty part ("1.0.0-"), a doubled dot ("a..b") and a trailing dot.
        if (id.empty()) return unexpected(std::string("empty ") + part + " identifier");
        if (numeric_rules && id.size() > 1 && id[0] == '0' && all_digits(id)) {
          return unexpected(std::string("leading zero in numeric ") + part + " identifier");
        }
        if (end) break;
        id_start = pos_ + 1;
      } else if (!is_identifier_char(text_[pos_])) {
        return unexpected(unexpected_here() + " in " + part);
      }
    }
    // The returned view excludes the leading '-' or '+' that the caller already stepped over.
    return text_.substr(start, pos_ - start);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Numeric identifiers compare as numbers; values beyond 64 bits are fine since
// a longer digit string (ignoring leading zeros) is the larger number.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a[0] == '0') a.remove_prefix(1);
  while (b.size() > 1 && b[0] == '0') b.remove_prefix(1);
  // After leading zeros are stripped, the longer digit string is the larger number, e.g. "10" >
  // "9" by length. Equal lengths compare lexically, which matches numeric order for digits.
  if (auto c = a.size() <=> b.size(); c != 0) return c;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) return compare_numeric(a, b);
  // Numeric identifiers rank below alphanumeric ones, so "1.0.0-1" < "1.0.0-alpha".
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;  // ASCII order
}

std::strong_ordering compare_pre_release(std::string_view a, std::string_view b) {
  // A version without a pre-release ranks above one with it.
  if (a.empty() || b.empty()) return a.empty() <=> b.empty();
  for (;;) {
    const auto a_dot = a.find('.');
    const auto b_dot = b.find('.');
    if (auto c = compare_identifier(a.substr(0, a_dot), b.substr(0, b_dot)); c != 0) return c;
    // If one list ends first it ranks lower, e.g. "alpha" < "alpha.1". If both end together, false
    // <=> false gives equal.
    if (a_dot == std::string_view::npos || b_dot == std::string_view::npos) {
      // The shorter list of identifiers ranks lower.
      return (a_dot != std::string_view::npos) <=> (b_dot != std::string_view::npos);
    }
    a.remove_prefix(a_dot + 1);
    b.remove_prefix(b_dot + 1);
  }
}

}  // namespace

Expected<SemVer, std::string> parse_semver(std::string_view text) { return Parser(text).parse(); }

std::string SemVer::to_string() const {
  std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) text += "-" + pre_release;
  if (!build_metadata.empty()) text += "+" + build_metadata;
  return text;
}

// Because build metadata is ignored, this can return equal for two versions that operator== calls
// different.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  return compare_pre_release(a.pre_release, b.pre_release);
}

}  // namespace runtime::support
