// The running process as Windows reports it: the executable's full path
// (GetModuleFileNameW), the arguments of its command line as UTF-8, and
// standard error switched to binary so that lines end in a bare line feed.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/os_error.h"
#include "runtime/support/expected.h"

namespace runtime::win32 {

Expected<std::string, core::OsError> current_exe();
// CommandLineToArgvW of GetCommandLineW, program path first.
std::vector<std::string> command_line_arguments();
void use_binary_standard_error();

}  // namespace runtime::win32
