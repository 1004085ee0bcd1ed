/*
 * Builds the program's permission lists from one static table. Each row gives a list key, its
 * command names, whether it has a default group, and that group's members. make_list turns every
 * command into an allow and a deny permission keyed by their identifiers. It turns each default
 * member into either an allow identifier of the same list or, when the member contains a colon, a
 * reference to another list kept verbatim. build_permission_lists runs make_list over the rows and
 * stores each result under its key. The "core" list has no commands of its own; its default group
 * only references the default groups of the "core:" lists.
 */
#include "config/permission_lists.h"

#include <initializer_list>
#include <string_view>

#include "runtime/bridge/command_names.h"

namespace config {

namespace {

using runtime::bridge::framework_version_command;
using runtime::bridge::PermissionGroup;
using runtime::bridge::PermissionList;
using runtime::bridge::PermissionLists;

// One list: its commands, and the members of its default group in stored order.
// A member is a command name of the list (the group holds its "allow-" permission)
// or, when it contains ":", a reference into another list, kept as written.
struct ListData {
  // The core sub-lists are keyed "core:" plus a name. The members of the "core" group are these
  // keys followed by ":default".
  std::string_view key;
  // Order does not matter here, since each permission is stored under its own identifier.
  std::initializer_list<std::string_view> commands;
  // False only for "__app-acl__", whose two commands the capability grants one by one instead of
  // through a group.
  bool has_default_group;
  // Order is kept in the group's members. A default group may cover only part of its list:
  // core:webview's default holds four of its eighteen commands, and core:window's default lacks
  // show, hide, set_focus and unminimize.
  std::initializer_list<std::string_view> default_members;
};

// clang-format off
const ListData lists_data[] = {
    {"__app-acl__", {"report_portal_status", "show_portal_notification"}, false, {}},
    {"autostart", {"disable", "enable", "is_enabled"}, true, {"enable", "disable", "is_enabled"}},
    {"core", {}, true,
     {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
      "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
      "core:tray:default"}},
    {"core:app",
     {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
      "identifier", "name", "register_listener", "remove_data_store", "remove_listener", "set_app_theme",
      "set_dock_visibility", "supports_multiple_windows", framework_version_command, "version"},
     true,
     {"version", "name", framework_version_command, "identifier", "bundle_type", "register_listener",
      "remove_listener", "supports_multiple_windows"}},
    {"core:event", {"emit", "emit_to", "listen", "unlisten"}, true, {"listen", "unlisten", "emit", "emit_to"}},
    {"core:image", {"from_bytes", "from_path", "new", "rgba", "size"}, true,
     {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"core:menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
      "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
      "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
      "set_text", "text"},
     true,
     {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
      "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled",
      "set_accelerator", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked",
      "set_checked", "set_icon"}},
    {"core:path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
     true,
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
    {"core:resources", {"close"}, true, {"close"}},
    {"core:tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
      "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"},
     true,
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
      "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
      "set_show_menu_on_left_click"}},
    {"core:webview",
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
      "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
      "set_webview_background_color", "set_webview_focus", "set_webview_position", "set_webview_size",
      "set_webview_zoom", "webview_close", "webview_hide", "webview_position", "webview_show",
      "webview_size"},
     true, {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"core:window",
     {"activity_name", "available_monitors", "center", "close", "create", "current_monitor",
      "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
      "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
      "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
      "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point", "outer_position",
      "outer_size", "primary_monitor", "request_user_attention", "scale_factor", "scene_identifier",
      "set_always_on_bottom", "set_always_on_top", "set_background_color", "set_badge_count",
      "set_badge_label", "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon",
      "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects", "set_enabled",
      "set_focus", "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events",
      "set_max_size", "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon",
      "set_position", "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen",
      "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
      "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging",
      "start_resize_dragging", "theme", "title", "toggle_maximize", "unmaximize", "unminimize"},
     true,
     {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
      "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
      "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title",
      "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position",
      "theme", "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize"}},
    {"notification",
     {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
      "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
      "register_action_types", "register_listener", "remove_active", "request_permission", "show"},
     true,
     {"is_permission_granted", "request_permission", "notify", "register_action_types", "register_listener",
      "cancel", "get_pending", "remove_active", "get_active", "check_permissions", "show", "batch",
      "list_channels", "delete_channel", "create_channel", "permission_state"}},
};
// clang-format on

PermissionList make_list(const ListData& data) {
  PermissionList list;
  for (std::string_view command : data.commands) {
    // insert_or_assign means a command listed twice would overwrite its earlier pair, not add a
    // second one.
    auto allow = runtime::bridge::allow_permission(command);
    // The key is copied out before allow is moved. Reading allow.identifier inside the same call
    // as std::move(allow) would depend on the unspecified order in which arguments are evaluated.
    std::string allow_key = allow.identifier;
    list.permissions.insert_or_assign(std::move(allow_key), std::move(allow));
    auto deny = runtime::bridge::deny_permission(command);
    std::string deny_key = deny.identifier;
    list.permissions.insert_or_assign(std::move(deny_key), std::move(deny));
  }
  if (data.has_default_group) {
    PermissionGroup group{"default", "", {}};
    group.members.reserve(data.default_members.size());
    for (std::string_view member : data.default_members) {
      // A colon marks a reference to another list, e.g. "core:path:default" in core. A plain name
      // such as "enable" becomes the allow identifier of this list's own command.
      if (member.find(':') != std::string_view::npos) {
        group.members.emplace_back(member);
      } else {
        // Only the identifier is stored; the group holds names, not permissions.
        group.members.push_back(runtime::bridge::allow_identifier(member));
      }
    }
    // Lists without a default group keep default_group as PermissionList constructed it.
    list.default_group = std::move(group);
  }
  return list;
}

}  // namespace

// The table has no duplicate keys, so each row yields exactly one list; a repeated key would
// replace the earlier list.
PermissionLists build_permission_lists() {
  PermissionLists lists;
  for (const ListData& data : lists_data) lists.insert_or_assign(std::string(data.key), make_list(data));
  return lists;
}

}  // namespace config
