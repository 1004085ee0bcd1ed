// print_app_id: prints the toast application id that notification_app_id
// gives inside a started shell (on the fake desktop) for this executable
// where it lies, with its path as Windows reports it; then that path.
#include <iostream>
#include <string>

#include "runtime/win32/process.h"
#include "src/portal_commands.h"
#include "tests/unit/shell/shell_harness.h"

int main() {
  fakes::FakeDesktop desk;
  desk.exe_path = runtime::win32::current_exe();
  std::string id = "(not run)";
  desk.then([&] { id = shell::notification_app_id(desk.app()); });
  harness::run_shell(desk, {"print_app_id", "--hidden"});
  std::cout << id << '\n' << (desk.exe_path ? *desk.exe_path : desk.exe_path.error().text()) << '\n';
  return 0;
}
