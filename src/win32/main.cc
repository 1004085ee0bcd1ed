// The program's entry point on Windows: the shell with the arguments of the
// Windows command line (UTF-8) and launch at login in the current user's
// start-up list. The platform has no web view backend in this build, so the
// run ends at start-up with the runtime's failure text and exit code 101.
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "runtime/win32/process.h"
#include "runtime/win32/user_registry.h"
#include "runtime/win32/win32_platform.h"
#include "runtime/autostart/registry_store.h"
#include "src/shell.h"

int main() {
  runtime::win32::use_binary_standard_error();
  shell::ShellStart start;
  start.args = runtime::win32::command_line_arguments();
  start.diagnostics = &std::cerr;
  start.platform = []() -> runtime::Expected<runtime::core::Platform, std::string> {
    auto platform = runtime::win32::win32_platform()();
    if (platform) {
      platform->current_exe = runtime::win32::current_exe;
      platform->launch_at_login = [](const runtime::core::LaunchRegistration& registration) {
        return std::make_unique<runtime::autostart::RegistryLaunchAtLogin>(registration,
                                                              runtime::win32::current_user_registry());
      };
    }
    return platform;
  };
  return shell::shell_main(std::move(start));
}
