/*
 * Converts text between UTF-8 and UTF-16 at the Win32 boundary, and turns Win32 error codes into
 * OsError values carrying the code and FormatMessageW's text trimmed of trailing spaces, tabs and
 * line breaks.
 */
#include "runtime/win32/text.h"

#include <windows.h>

#include "runtime/support/utf8.h"

namespace runtime::win32 {

namespace {

bool is_white_space(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

}  // namespace

std::wstring to_wide(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = support::next_code_point(utf8, i);
    // Code points above the BMP become a surrogate pair: U+1F600 gives 0xF600, so 0xD800 + 0x3D =
    // 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(cp));
    }
  }
  return out;
}

std::string to_utf8(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = utf16[i];
    // A high surrogate counts as a pair only when a low one follows; the extra ++i consumes both
    // units together.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      support::append_utf8(
          out, 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(utf16[i + 1]) - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      support::append_utf8(out, 0xFFFD);
    } else {
      support::append_utf8(out, unit);
    }
  }
  return out;
}

std::string system_message(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return {};
  std::wstring_view text(buffer, length);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  std::string message = to_utf8(text);
  // Freed only after to_utf8, because text views the system-allocated buffer.
  LocalFree(buffer);
  return message;
}

core::OsError os_error(unsigned long code) {
  // The code is narrowed to int; an empty message still yields an OsError.
  return core::OsError{static_cast<int>(code), system_message(code)};
}

}  // namespace runtime::win32
