/*
 * Lookups into the permission lists table, each returning null when the list or entry is absent,
 * and the naming rules that turn a command into its permission identifiers and its call key.
 */
#include "runtime/bridge/permission_lists.h"

namespace runtime::bridge {

namespace {

// For example, prefix "allow-" and "set_focus" give "allow-set-focus".
std::string identifier_with(std::string_view prefix, std::string_view command) {
  std::string identifier;
  identifier.reserve(prefix.size() + command.size());
  identifier.append(prefix);
  for (char c : command) identifier.push_back(c == '_' ? '-' : c);
  return identifier;
}

}  // namespace

const Permission* PermissionList::find_permission(std::string_view identifier) const {
  auto it = permissions.find(identifier);
  return it == permissions.end() ? nullptr : &it->second;
}

const PermissionList* find_list(const PermissionLists& lists, std::string_view key) {
  auto it = lists.find(key);
  return it == lists.end() ? nullptr : &it->second;
}

const Permission* find_permission(const PermissionLists& lists, std::string_view list_key,
                                  std::string_view identifier) {
  const PermissionList* list = find_list(lists, list_key);
  return list ? list->find_permission(identifier) : nullptr;
}

const PermissionGroup* find_default_group(const PermissionLists& lists, std::string_view list_key) {
  const PermissionList* list = find_list(lists, list_key);
  // Points into the list's stored optional; null when the list is absent or has no default group.
  return list && list->default_group ? &*list->default_group : nullptr;
}

std::string allow_identifier(std::string_view command) { return identifier_with("allow-", command); }

std::string deny_identifier(std::string_view command) { return identifier_with("deny-", command); }

// The permission allows exactly this command, with no scope, description or platforms.
Permission allow_permission(std::string_view command) {
  Permission permission;
  permission.identifier = allow_identifier(command);
  permission.allowed_commands.emplace_back(command);
  return permission;
}

Permission deny_permission(std::string_view command) {
  Permission permission;
  permission.identifier = deny_identifier(command);
  permission.denied_commands.emplace_back(command);
  return permission;
}

std::string command_key(std::string_view list_key, std::string_view command) {
  // The application's list: "greet" stays "greet".
  if (list_key == app_acl_key) return std::string(command);
  constexpr std::string_view core_prefix = "core:";
  // Only a leading "core:" is stripped: ("core:window", "show") gives "plugin:window|show", ("fs",
  // "read") gives "plugin:fs|read".
  if (list_key.starts_with(core_prefix)) list_key.remove_prefix(core_prefix.size());
  std::string key;
  // 7 is the length of "plugin:", 1 the separating "|".
  key.reserve(7 + list_key.size() + 1 + command.size());
  key.append("plugin:").append(list_key).append("|").append(command);
  return key;
}

}  // namespace runtime::bridge
