// Platform: what a desktop backend hands to the runtime when the application
// is built: the event loop, the window, menu, tray and toast systems, the
// launch-at-login store and a few system queries.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/bridge/dispatch.h"
#include "runtime/core/app_control.h"
#include "runtime/core/event_loop.h"
#include "runtime/core/launch_at_login.h"
#include "runtime/core/menu.h"
#include "runtime/core/os_error.h"
#include "runtime/core/toast.h"
#include "runtime/core/tray.h"
#include "runtime/core/window.h"
#include "runtime/support/expected.h"

namespace runtime::core {

struct Platform {
  std::unique_ptr<EventLoop> loop;
  std::unique_ptr<WindowSystem> windows;
  std::unique_ptr<MenuSystem> menus;
  std::unique_ptr<TraySystem> trays;
  std::unique_ptr<ToastSystem> toasts;
  LaunchAtLoginMaker launch_at_login;
  // The full path of the running executable.
  std::function<Expected<std::string, OsError>()> current_exe;
  // Registers the runtime's built-in command sets (application, events,
  // images, menus, paths, resources, tray, webview, window).
  std::function<Status(const AppControl&, bridge::CommandSetRegistry&)> register_command_sets;
  // Ends the process with a code at once; std::exit when not set.
  std::function<void(int)> end_process;
};

// Creates the platform on the first thread; an error when the event loop or
// the web engine environment cannot be set up.
using PlatformFactory = std::function<Expected<Platform, std::string>()>;

}  // namespace runtime::core
