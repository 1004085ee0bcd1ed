/*
 * Reads the running process through Win32: current_exe widens a buffer until GetModuleFileNameW
 * fits the path, command_line_arguments splits the command line into UTF-8 arguments, and
 * use_binary_standard_error sets stderr's mode.
 */
#include "runtime/win32/process.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "runtime/win32/text.h"

namespace runtime::win32 {

Expected<std::string, core::OsError> current_exe() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return unexpected(os_error(GetLastError()));
    // A length equal to the buffer size means truncation; the buffer doubles until a size of at
    // least 32768 still falls short.
    if (length < path.size()) {
      path.resize(length);
      return to_utf8(path);
    }
    if (path.size() >= 32768) return unexpected(os_error(ERROR_INSUFFICIENT_BUFFER));
    path.resize(path.size() * 2);
  }
}

std::vector<std::string> command_line_arguments() {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(to_utf8(argv[i]));
  LocalFree(argv);
  return args;
}

void use_binary_standard_error() { _setmode(_fileno(stderr), _O_BINARY); }

}  // namespace runtime::win32
