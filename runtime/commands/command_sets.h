// The runtime's built-in command sets, portable over the core: "app", "event",
// "image", "menu", "path", "resources", "tray", "webview" and "window", and the
// notification facility's "notification" set. A command that a set does not
// implement is not handled, and the dispatcher refuses it with
// "Command <name> not found".
//
// - "app": name, version and identifier from the application context, and the
//   framework-version query answering runtime_version.
// - "window": show, hide, set_focus, unminimize and the read-only queries,
//   for the calling window or the window named by the argument "label".
// - "notification": permission queries (always granted) and notify/show,
//   which show a notification through the toast system with the title and
//   body of the argument "options" (or of the arguments themselves).
// The other sets are registered with no commands yet.
#pragma once

#include <memory>
#include <string_view>

#include "runtime/bridge/dispatch.h"
#include "runtime/core/app_control.h"
#include "runtime/support/expected.h"

namespace runtime::commands {

inline constexpr std::string_view runtime_version = "0.1.0";

// Adds the nine runtime sets to `registry`.
Status register_builtin_command_sets(const core::AppControl& app, bridge::CommandSetRegistry& registry);

std::unique_ptr<bridge::CommandSet> make_app_commands(core::AppControl app);
std::unique_ptr<bridge::CommandSet> make_window_commands(core::AppControl app);
std::unique_ptr<bridge::CommandSet> make_notification_commands(core::AppControl app);

}  // namespace runtime::commands
