// Text helpers shared by the URL layer: ASCII classes, and the UTF-8 helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/support/utf8.h"

namespace runtime::url::detail {

using support::append_utf8;
using support::decode_utf8;
using support::encode_utf8;
using support::is_valid_utf8;
using support::repair_utf8;

// Setting bit 0x20 maps 'A'-'Z' onto 'a'-'z', so a single range test covers both cases; no
// non-letter value lands in that range.
inline bool is_ascii_alpha(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alphanumeric(char32_t c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
inline bool is_ascii_hex_digit(char32_t c) {
  return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
// Only 'A'-'Z' change; bytes above 0x7F, UTF-8 lead and continuation bytes included, pass through
// unchanged.
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
// Precondition: c is a hex digit. For letters the 0x20 bit folds case, so 'F' and 'f' both give
// 15.
inline int hex_value(char32_t c) {
  if (is_ascii_digit(c)) return static_cast<int>(c - '0');
  return static_cast<int>((c | 0x20) - 'a' + 10);
}

// ASCII case-insensitive equality.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

}  // namespace runtime::url::detail
