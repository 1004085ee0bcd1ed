// IDNA through the system: a domain's ASCII form from IdnToAscii, label by
// label, for the Windows build of runtime/unicode.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace runtime::win32 {

// Each label between full stops (".", U+3002, U+FF0E, U+FF61) through
// IdnToAscii; empty labels stay empty and ASCII letters come out in lower
// case. None when the system refuses a label or the result is empty.
std::optional<std::string> idn_to_ascii(std::string_view utf8);

}  // namespace runtime::win32
