/*
 * Converts a UTF-8 domain to its ASCII form through the system. The text is widened to UTF-16 and
 * cut at the four full-stop forms. Each non-empty label goes alone to IdnToAscii, and the results
 * are joined with '.'. The joined text is then narrowed to bytes with ASCII letters lowered.
 */
#include "runtime/win32/idna.h"

#include <windows.h>

#include <climits>

#include "runtime/win32/text.h"

namespace runtime::win32 {

namespace {

bool is_label_separator(wchar_t c) { return c == L'.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

std::optional<std::wstring> label_to_ascii(std::wstring_view label) {
  if (label.size() > INT_MAX / 8) return std::nullopt;
  const int length = static_cast<int>(label.size());
  // A null buffer of size zero asks only for the length the result needs.
  const int needed = IdnToAscii(0, label.data(), length, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  const int written = IdnToAscii(0, label.data(), length, out.data(), needed);
  if (written <= 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace

std::optional<std::string> idn_to_ascii(std::string_view utf8) {
  const std::wstring domain = to_wide(utf8);
  std::wstring out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < domain.size() && !is_label_separator(domain[end])) ++end;
    // Empty labels skip IdnToAscii and add nothing, so "a..b" keeps both dots.
    if (end > start) {
      auto label = label_to_ascii(std::wstring_view(domain).substr(start, end - start));
      if (!label) return std::nullopt;
      out += *label;
    }
    if (end == domain.size()) break;
    out += L'.';
    start = end + 1;
  }
  std::string ascii;
  ascii.reserve(out.size());
  for (wchar_t c : out) {
    if (c >= 0x80) return std::nullopt;
    ascii.push_back(static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c));
  }
  if (ascii.empty()) return std::nullopt;
  return ascii;
}

}  // namespace runtime::win32
