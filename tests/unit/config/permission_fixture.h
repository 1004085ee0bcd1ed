// Shared by the permission set tests: the 117 command keys the portal is granted,
// written out independently of the permission lists, and a dispatcher over the
// program's own access authority with recording command sets.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/app_context_builder.h"
#include "config/build_settings.h"
#include "runtime/bridge/access_authority.h"
#include "runtime/bridge/command_names.h"
#include "runtime/bridge/dispatch.h"
#include "tests/unit/bridge/recording.h"

namespace permission_test {

// Builds each key as "plugin:" + set + "|" + command, so set "autostart" with command "enable"
// gives "plugin:autostart|enable". Keys come out in the order the sets and commands are written:
// 115 prefixed keys first, then the two program commands without any prefix.
inline std::vector<std::string> granted_keys() {
  struct SetKeys {
    const char* set;
    std::vector<std::string> commands;
  };
  // Takes the version query name from command_names instead of a literal, so the expected keys
  // follow that constant.
  const std::string version_query(runtime::bridge::framework_version_command);
  const SetKeys sets[] = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", version_query, "version"}},
      {"autostart", {"disable", "enable", "is_enabled"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
        "register_action_types", "register_listener", "remove_active", "request_permission", "show"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",
        "available_monitors",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "hide",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        "set_focus",
        "show",
        "theme",
        "title",
        "unminimize"}},
  };
  std::vector<std::string> keys;
  for (const SetKeys& set : sets) {
    for (const std::string& command : set.commands)
      keys.push_back("plugin:" + std::string(set.set) + "|" + command);
  }
  keys.emplace_back("report_portal_status");
  keys.emplace_back("show_portal_notification");
  return keys;
}

// The five grants of every key: local, then the four origin patterns.
inline std::vector<std::string> granted_run() {
  std::vector<std::string> run = {"local [main] []"};
  // The local grant comes first, then one entry per origin pattern in the order
  // config::settings::origin_patterns lists them; each entry gets the same bracketed suffix.
  for (std::string_view pattern : config::settings::origin_patterns)
    run.push_back(std::string(pattern) + " [main] []");
  return run;
}

// Built once on the first call, like the context in the app context test; the dereference expects
// the build to succeed.
inline const runtime::context::AppContext& app_context() {
  static const runtime::context::AppContext built = *config::build_app_context({});
  return built;
}

// Every command of every list reaches a recording set; the hook knows the
// program's two commands.
class PortalDispatch {
 public:
  // The hook records the two program commands into handled, and the constructor body registers one
  // recording set for each command set.
  PortalDispatch()
      : hook_(bridge_test::recording_hook({"report_portal_status", "show_portal_notification"}, handled)) {
    // std::map keeps set names sorted, so sets are added to the registry in byte order of their
    // names.
    std::map<std::string, std::vector<std::string>> commands;
    for (const auto& [key, list] : app_context().authority->permission_lists()) {
      // The program's own list is skipped, because its commands reach the hook rather than a
      // command set.
      if (key == runtime::bridge::app_acl_key) continue;
      // Strips the "core:" prefix, so "core:window" registers as set "window" and matches
      // "plugin:window|..." keys; a key such as "notification" is kept as it is.
      std::string set = key.starts_with("core:") ? key.substr(5) : key;
      // Only allowed_commands are gathered, so deny permissions add no names to a set.
      for (const auto& [identifier, permission] : list.permissions) {
        for (const auto& command : permission.allowed_commands) commands[set].push_back(command);
      }
    }
    // "fetch" on the channel command set comes from no permission list and is added by hand.
    commands[std::string(runtime::bridge::channel_command_set)].push_back("fetch");
    for (auto& [set, names] : commands) {
      // Every set shares handled with the hook, so all handled calls land in one vector in call
      // order.
      sets_.add(std::make_unique<bridge_test::RecordingSet>(set, std::move(names), handled));
    }
  }

  // Dispatches one page call and returns its outcome. By default the webview label is empty and
  // the fixture's run key is sent, and a test can pass another key to send one that differs from
  // the key the dispatcher expects.
  std::shared_ptr<bridge_test::Outcome> call(std::string command, std::string page, std::string window,
                                             std::string webview = "", std::string key = run_key) {
    auto outcome = std::make_shared<bridge_test::Outcome>();
    auto page_call = bridge_test::make_call(std::move(command), std::move(page), std::move(window),
                                            std::move(key), outcome);
    // make_call takes no webview label, so it is set on the call afterwards.
    page_call.webview_label = std::move(webview);
    // The dispatch is given run_key as the key to compare against, plus the program's authority,
    // the recording sets, the hook and the diagnostics stream; the result is read through the
    // outcome shared with make_call.
    runtime::bridge::dispatch_page_call(
        std::move(page_call),
        runtime::bridge::CallDispatch{run_key, *app_context().authority, sets_, hook_, diagnostics});
    return outcome;
  }

  // This fixed key is both the dispatcher's expected key and the default key that call sends.
  static constexpr const char* run_key = "x7Gk]Pq2+Zr9/Lm0&bN$";
  std::vector<bridge_test::Handled> handled;
  // Collects whatever text the dispatcher writes while handling a call.
  std::ostringstream diagnostics;

 private:
  runtime::bridge::CommandSetRegistry sets_;
  // Declared after handled, so the vector handed to recording_hook in the initializer already
  // exists when the hook is built.
  runtime::bridge::CommandHook hook_;
};

}  // namespace permission_test
