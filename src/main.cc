// The program's entry point: shell_main with the desktop platform.
#include <iostream>
#include <string>
#include <vector>

#include "src/shell.h"

int main(int argc, char** argv) {
  shell::ShellStart start;
  start.args.assign(argv, argv + argc);
  start.diagnostics = &std::cerr;
  // The Linux desktop backend plugs in here, with shell::xdg_launch_at_login
  // (config::settings::app_identifier) as its launch-at-login store.
  start.platform = []() -> runtime::Expected<runtime::core::Platform, std::string> {
    return runtime::unexpected(std::string("no desktop backend is linked into this build"));
  };
  return shell::shell_main(std::move(start));
}
