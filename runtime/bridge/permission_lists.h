// Permission lists: for each set of bridge commands, the permissions a grant may
// name ("allow-"/"deny-" one command) and the list's default group. The table is
// keyed by list key, ordered byte for byte; this header also offers the three
// lookups and the naming rules for identifiers and command keys.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace runtime::bridge {

// The key of the application's own list; its commands are called by their bare names.
inline constexpr std::string_view app_acl_key = "__app-acl__";

struct Permission {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::string> description;
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
  std::optional<std::vector<std::uint8_t>> platforms;
  std::uint64_t version = 0;  // 0: no version
};

// A named selection of permissions. Members are bare identifiers of the same list
// or qualified references ("<list key>:<identifier>"), kept in stored order.
struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
};

struct PermissionList {
  std::optional<PermissionGroup> default_group;  // identifier "default"
  std::optional<nlohmann::json> scope_schema;
  std::map<std::string, Permission, std::less<>> permissions;
  std::map<std::string, PermissionGroup, std::less<>> groups;

  const Permission* find_permission(std::string_view identifier) const;
};

using PermissionLists = std::map<std::string, PermissionList, std::less<>>;

const PermissionList* find_list(const PermissionLists& lists, std::string_view key);
const Permission* find_permission(const PermissionLists& lists, std::string_view list_key,
                                  std::string_view identifier);
const PermissionGroup* find_default_group(const PermissionLists& lists, std::string_view list_key);

// "allow-" or "deny-" followed by the command name with every "_" turned into "-".
std::string allow_identifier(std::string_view command);
std::string deny_identifier(std::string_view command);

// The records of a command's two permissions.
Permission allow_permission(std::string_view command);
Permission deny_permission(std::string_view command);

// The key under which page script calls a command of a list: the bare name for the
// application's own list, otherwise "plugin:" + list key without a leading "core:"
// + "|" + command.
std::string command_key(std::string_view list_key, std::string_view command);

}  // namespace runtime::bridge
