/*
 * Registers "app", then seven sets without commands, then "window"; the notification set is not
 * added here, and the function always succeeds.
 */
#include "runtime/commands/command_sets.h"

#include <string>
#include <utility>
#include <vector>

namespace runtime::commands {

Status register_builtin_command_sets(const core::AppControl& app, bridge::CommandSetRegistry& registry) {
  registry.add(make_app_commands(app));
  for (const char* name : {"event", "image", "menu", "path", "resources", "tray", "webview"}) {
    registry.add(bridge::make_command_set_without_commands(name));
  }
  registry.add(make_window_commands(app));
  return {};
}

}  // namespace runtime::commands
