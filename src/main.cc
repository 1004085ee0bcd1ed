// The program's entry point: the shell on the Linux desktop backend, with
// launch at login as an XDG autostart entry named after the application
// identifier.
#include <iostream>
#include <string>
#include <utility>

#include "config/build_settings.h"
#include "runtime/gtk/gtk_platform.h"
#include "runtime/autostart/xdg_store.h"
#include "src/shell.h"

int main(int argc, char** argv) {
  shell::ShellStart start;
  for (int i = 0; i < argc; ++i) start.args.emplace_back(argv[i]);
  start.diagnostics = &std::cerr;
  start.platform = []() -> runtime::Expected<runtime::core::Platform, std::string> {
    auto platform = runtime::gtk::gtk_platform()();
    if (platform)
      platform->launch_at_login = runtime::autostart::xdg_launch_at_login(std::string(config::settings::app_identifier));
    return platform;
  };
  return shell::shell_main(std::move(start));
}
