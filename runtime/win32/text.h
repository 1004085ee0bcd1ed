// Text at the Win32 boundary: UTF-8 to UTF-16 and back, and the system's
// message text for an error code, as the runtime's OsError.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/os_error.h"

namespace runtime::win32 {

// A malformed UTF-8 sequence becomes U+FFFD.
std::wstring to_wide(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view utf16);

// FormatMessageW's text for a Win32 error code, with trailing white space
// removed; empty when the system has none.
std::string system_message(unsigned long code);
core::OsError os_error(unsigned long code);

}  // namespace runtime::win32
