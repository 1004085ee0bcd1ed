// An error of the operating system: its code and its message for that code.
#pragma once

#include <string>

namespace runtime::core {

struct OsError {
  int code = 0;
  std::string message;

  // "<message> (os error <code>)", the text a refused call carries.
  std::string text() const { return message + " (os error " + std::to_string(code) + ")"; }
  friend bool operator==(const OsError&, const OsError&) = default;
};

// The error for an errno value, with the system's message for it.
OsError os_error_from_errno(int code);

}  // namespace runtime::core
