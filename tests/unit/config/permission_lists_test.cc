/*
 * Checks the permission lists built by config::build_permission_lists. The tests cover which lists
 * exist and in what order, how many allow and deny permissions and default members each list has,
 * and the one shape every permission follows. They also pin down the exact-match behaviour of
 * find_list, find_permission and find_default_group. Every test reads one lists value built on
 * first use.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/permission_lists.h"
#include "runtime/bridge/command_names.h"

namespace {

using runtime::bridge::command_key;
using runtime::bridge::find_default_group;
using runtime::bridge::find_list;
using runtime::bridge::find_permission;
using runtime::bridge::Permission;
using runtime::bridge::PermissionLists;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The function-local static builds the lists once and every test shares them.
const PermissionLists& lists() {
  static const PermissionLists built = config::build_permission_lists();
  return built;
}

// Collects keys in the map's own iteration order, so ElementsAre checks the order as well as the
// contents.
std::vector<std::string> keys_of(const auto& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

// "__app-acl__" sorts first because '_' (0x5F) is below every lowercase letter, and "core" sorts
// before "core:app" because a prefix comes before any longer key.
TEST(PermissionLists, ThirteenKeysInByteOrder) {
  EXPECT_THAT(keys_of(lists()), ElementsAre("__app-acl__", "autostart", "core", "core:app", "core:event",
                                            "core:image", "core:menu", "core:path", "core:resources",
                                            "core:tray", "core:webview", "core:window", "notification"));
}

TEST(PermissionLists, CountsPerList) {
  struct Row {
    const char* key;
    std::size_t commands;
    std::size_t default_members;  // 0: no default group
  };
  // Each command has both an allow and a deny permission, so a list holds twice its command count;
  // "core:window" has 78 commands and 156 permissions.
  const Row rows[] = {
      {"__app-acl__", 2, 0},    {"autostart", 3, 3},   {"core", 0, 9},          {"core:app", 15, 8},
      {"core:event", 4, 4},     {"core:image", 5, 5},  {"core:menu", 22, 22},   {"core:path", 8, 8},
      {"core:resources", 1, 1}, {"core:tray", 12, 12}, {"core:webview", 18, 4}, {"core:window", 78, 28},
      {"notification", 16, 16},
  };
  std::size_t commands = 0;
  std::size_t permissions = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const auto* list = find_list(lists(), row.key);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->permissions.size(), 2 * row.commands);
    std::size_t allow = 0;
    // Adding the bool counts 1 for each "allow-" identifier and 0 for each other one.
    for (const auto& [identifier, permission] : list->permissions) allow += identifier.starts_with("allow-");
    EXPECT_EQ(allow, row.commands);
    // A zero in default_members marks a list with no default group; "core" has no commands but
    // does have 9 default members.
    if (row.default_members == 0) {
      EXPECT_FALSE(list->default_group);
    } else {
      ASSERT_TRUE(list->default_group);
      EXPECT_EQ(list->default_group->identifier, "default");
      EXPECT_EQ(list->default_group->description, "");
      EXPECT_EQ(list->default_group->members.size(), row.default_members);
    }
    EXPECT_FALSE(list->scope_schema);
    EXPECT_TRUE(list->groups.empty());
    commands += row.commands;
    permissions += list->permissions.size();
  }
  // 184 commands summed over the rows, and 368 permissions, which is twice that.
  EXPECT_EQ(commands, 184u);
  EXPECT_EQ(permissions, 368u);
}

TEST(PermissionLists, AutostartIteratesAllowBeforeDenyAndKeepsGroupOrder) {
  const auto* list = find_list(lists(), "autostart");
  ASSERT_NE(list, nullptr);
  // Permissions iterate sorted, so every "allow-" comes before every "deny-", while default group
  // members keep their written order, with enable before disable.
  EXPECT_THAT(keys_of(list->permissions), ElementsAre("allow-disable", "allow-enable", "allow-is-enabled",
                                                      "deny-disable", "deny-enable", "deny-is-enabled"));
  EXPECT_THAT(list->default_group->members, ElementsAre("allow-enable", "allow-disable", "allow-is-enabled"));
}

TEST(PermissionLists, CoreGathersTheNineCoreDefaults) {
  const auto* list = find_list(lists(), "core");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->permissions.empty());
  // The "core" list has no permissions of its own; its default group names each core list's
  // default group as "key:default", in written order rather than sorted order.
  EXPECT_THAT(list->default_group->members,
              ElementsAre("core:path:default", "core:event:default", "core:window:default",
                          "core:webview:default", "core:app:default", "core:image:default",
                          "core:resources:default", "core:menu:default", "core:tray:default"));
}

TEST(PermissionLists, OwnListHasFourPermissionsAndNoGroup) {
  const auto* list = find_list(lists(), "__app-acl__");
  ASSERT_NE(list, nullptr);
  EXPECT_THAT(keys_of(list->permissions),
              ElementsAre("allow-report-portal-status", "allow-show-portal-notification",
                          "deny-report-portal-status", "deny-show-portal-notification"));
  EXPECT_FALSE(list->default_group);
  // find_default_group returns null for a list that has no default group, just as it does for a
  // missing list.
  EXPECT_EQ(find_default_group(lists(), "__app-acl__"), nullptr);

  // A deny permission names its command only in denied_commands, and an allow permission names its
  // command only in allowed_commands.
  const Permission* deny = list->find_permission("deny-report-portal-status");
  ASSERT_NE(deny, nullptr);
  EXPECT_TRUE(deny->allowed_commands.empty());
  EXPECT_THAT(deny->denied_commands, ElementsAre("report_portal_status"));
  const Permission* allow = list->find_permission("allow-show-portal-notification");
  ASSERT_NE(allow, nullptr);
  EXPECT_THAT(allow->allowed_commands, ElementsAre("show_portal_notification"));
  EXPECT_TRUE(allow->denied_commands.empty());
}

TEST(PermissionLists, AllowNewNamesThreePermissions) {
  for (const char* key : {"core:image", "core:menu", "core:tray"}) {
    const Permission* permission = find_permission(lists(), key, "allow-new");
    ASSERT_NE(permission, nullptr) << key;
    EXPECT_THAT(permission->allowed_commands, ElementsAre("new"));
  }
  // command_key drops a "core:" prefix and wraps the rest as "plugin:key|command", while the
  // program's own list key yields the bare command name.
  EXPECT_EQ(command_key("core:image", "new"), "plugin:image|new");
  EXPECT_EQ(command_key("core:menu", "new"), "plugin:menu|new");
  EXPECT_EQ(command_key("core:tray", "new"), "plugin:tray|new");
  EXPECT_EQ(command_key("notification", "notify"), "plugin:notification|notify");
  EXPECT_EQ(command_key("autostart", "enable"), "plugin:autostart|enable");
  EXPECT_EQ(command_key("__app-acl__", "report_portal_status"), "report_portal_status");
  // "core:window" has no "new" command, so it has no "allow-new" permission.
  EXPECT_EQ(find_permission(lists(), "core:window", "allow-new"), nullptr);
}

TEST(PermissionLists, LookupsAreExact) {
  EXPECT_EQ(find_list(lists(), "Core:window"), nullptr);
  EXPECT_EQ(find_list(lists(), "window"), nullptr);
  // Lookups match exactly: a case difference, a missing "core:" prefix, or an underscore where the
  // identifier uses a hyphen all find nothing.
  EXPECT_EQ(find_permission(lists(), "core:window", "allow-Show"), nullptr);
  EXPECT_EQ(find_permission(lists(), "core:window", "allow-set_focus"), nullptr);
  ASSERT_NE(find_permission(lists(), "core:window", "allow-set-focus"), nullptr);
  EXPECT_EQ(find_default_group(lists(), "missing"), nullptr);
  ASSERT_NE(find_default_group(lists(), "core:webview"), nullptr);
  EXPECT_THAT(find_default_group(lists(), "core:webview")->members,
              ElementsAre("allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                          "allow-internal-toggle-devtools"));
}

TEST(PermissionLists, FrameworkVersionQueryKeepsItsPlace) {
  const std::string version_id =
      runtime::bridge::allow_identifier(runtime::bridge::framework_version_command);
  const auto* list = find_list(lists(), "core:app");
  ASSERT_NE(list, nullptr);
  std::vector<std::string> allows;
  for (const auto& [identifier, permission] : list->permissions) {
    if (identifier.starts_with("allow-")) allows.push_back(identifier);
  }
  // In sorted order the version query's allow identifier falls between
  // "allow-supports-multiple-windows" and "allow-version", at index 13 of 15.
  ASSERT_EQ(allows.size(), 15u);
  EXPECT_EQ(allows[12], "allow-supports-multiple-windows");
  EXPECT_EQ(allows[13], version_id);
  EXPECT_EQ(allows[14], "allow-version");
  EXPECT_THAT(
      list->default_group->members,
      ElementsAre("allow-version", "allow-name", version_id, "allow-identifier", "allow-bundle-type",
                  "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows"));
}

// Every permission allows or denies exactly one command, by the identifier rule, and
// carries nothing else; every member of a default group outside "core" is an
// "allow-" permission of its own list.
TEST(PermissionLists, EveryPermissionHasTheRuleShape) {
  // Counts every permission visited, and the total must equal the 368 summed in CountsPerList.
  std::size_t checked = 0;
  for (const auto& [key, list] : lists()) {
    for (const auto& [identifier, permission] : list.permissions) {
      SCOPED_TRACE(key + " " + identifier);
      EXPECT_EQ(permission.identifier, identifier);
      bool allow = identifier.starts_with("allow-");
      // The prefix decides which vector must hold exactly one command: allowed_commands for an
      // "allow-" permission, denied_commands for a "deny-" one.
      const auto& one = allow ? permission.allowed_commands : permission.denied_commands;
      const auto& none = allow ? permission.denied_commands : permission.allowed_commands;
      ASSERT_EQ(one.size(), 1u);
      EXPECT_TRUE(none.empty());
      // The identifier must be rebuilt exactly from its single command, so the allow permission
      // found as "allow-set-focus" must hold a command whose allow_identifier gives that name.
      EXPECT_EQ(identifier, allow ? runtime::bridge::allow_identifier(one.front())
                                  : runtime::bridge::deny_identifier(one.front()));
      // The opposite permission for the same command must exist, so allow and deny permissions
      // always come in pairs within a list.
      EXPECT_NE(list.find_permission(allow ? runtime::bridge::deny_identifier(one.front())
                                           : runtime::bridge::allow_identifier(one.front())),
                nullptr);
      // All optional fields must be unset and the version must be zero.
      EXPECT_FALSE(permission.description || permission.scope_allow || permission.scope_deny ||
                   permission.platforms);
      EXPECT_EQ(permission.version, 0u);
      ++checked;
    }
    // "core" is skipped because its members name other lists' default groups rather than "allow-"
    // permissions, and lists without a default group have nothing to check.
    if (key == "core" || !list.default_group) continue;
    for (const std::string& member : list.default_group->members) {
      EXPECT_TRUE(member.starts_with("allow-")) << key << " " << member;
      EXPECT_NE(list.find_permission(member), nullptr) << key << " " << member;
    }
  }
  EXPECT_EQ(checked, 368u);
}

}  // namespace
