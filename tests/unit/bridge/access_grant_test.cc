/*
 * Tests how permission references are parsed and how resolve_access_grant expands a grant's
 * permission names, through lists, default groups and further groups, into maps of allowed and
 * denied command keys. Each key maps to command grants, one per page the grant covers. The list
 * table comes from list_of, and fixture_lists fills it. fixture_grant supplies the pages: local
 * pages, two origins, two window patterns and one webview pattern. Results are checked by key and
 * through the describe text form. Failures are checked by error substrings that must name both the
 * grant and the bad part.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/bridge/access_grant.h"
#include "tests/unit/bridge/recording.h"

namespace {

using namespace runtime::bridge;
using bridge_test::describe;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Gives every command an allow and a deny permission, keyed by their identifiers. The tests reach
// x_cmd as allow-x-cmd and app_two as allow-app-two.
PermissionList list_of(std::vector<std::string> commands, std::optional<std::vector<std::string>> defaults) {
  PermissionList list;
  for (const std::string& command : commands) {
    auto allow = allow_permission(command);
    list.permissions.emplace(allow.identifier, allow);
    auto deny = deny_permission(command);
    list.permissions.emplace(deny.identifier, deny);
  }
  // With nullopt the list has no default group, so a bare "default" on it fails, as the app-list
  // case in Failures shows.
  if (defaults) list.default_group = PermissionGroup{"default", "", *defaults};
  return list;
}

// A small table: the application's list, a "core" that gathers two "core:" lists,
// a list with a further group, and default groups that refer to each other in a loop.
PermissionLists fixture_lists() {
  PermissionLists lists;
  // The application list has no default group, and its commands resolve to bare keys such as
  // "app_two".
  lists.emplace("__app-acl__", list_of({"app_one", "app_two"}, std::nullopt));
  // "core" holds no commands of its own; its default group only points at two other lists' default
  // groups, so "core:default" expands through both.
  lists.emplace("core", list_of({}, std::vector<std::string>{"core:beta:default", "core:alpha:default"}));
  lists.emplace("core:alpha",
                list_of({"x_cmd", "y_cmd", "z_cmd"}, std::vector<std::string>{"allow-z-cmd", "allow-x-cmd"}));
  auto beta = list_of({"q"}, std::vector<std::string>{"allow-q"});
  // The extra group names both the allow and the deny permission of q, so one reference feeds both
  // result maps.
  beta.groups.emplace("both", PermissionGroup{"both", "", {"allow-q", "deny-q"}});
  lists.emplace("core:beta", std::move(beta));
  // The default group names itself, which resolution must reject as a loop.
  lists.emplace("loop", list_of({"l"}, std::vector<std::string>{"allow-l", "loop:default"}));
  // ping and pong name each other's default group: a two-list cycle rather than a direct one.
  lists.emplace("ping", list_of({"p"}, std::vector<std::string>{"pong:default"}));
  lists.emplace("pong", list_of({"p"}, std::vector<std::string>{"ping:default"}));
  return lists;
}

// local_pages plus two origin patterns yields three grants for each command reached, in the order
// that one_run lists.
AccessGrant fixture_grant(std::vector<std::string> permissions) {
  AccessGrant grant;
  grant.identifier = "test-grant";
  grant.window_patterns = {"main", "aux-*"};
  grant.webview_patterns = {"view"};
  grant.local_pages = true;
  grant.origin_patterns = {"https://example.com", "https://example.com/*"};
  grant.granted_permissions = std::move(permissions);
  return grant;
}

// Keys come out in the map's iteration order, which the expectations below rely on.
std::vector<std::string> keys_of(const GrantMap& grants) {
  std::vector<std::string> keys;
  for (const auto& [key, list] : grants) keys.push_back(key);
  return keys;
}

// The grants that one reaching of a command produces: the local grant first, then one grant per
// origin pattern in grant order, each with the grant's window and webview patterns.
const std::vector<std::string> one_run = {
    "local [main aux-*] [view]",
    "https://example.com [main aux-*] [view]",
    "https://example.com/* [main aux-*] [view]",
};

// The split is at the last colon. Text before it is the list key and text after it is the
// identifier. With no colon the list is the application's and qualified is false. A leading or
// trailing colon still counts as qualified, leaving an empty list key or an empty identifier.
TEST(PermissionRef, SplitsAtTheLastColon) {
  struct Case {
    std::string text;
    std::string list;
    std::string identifier;
    bool qualified;
  };
  const Case cases[] = {
      {"allow-report", "__app-acl__", "allow-report", false},
      {"autostart:default", "autostart", "default", true},
      {"core:window:allow-show", "core:window", "allow-show", true},
      {"core:window:default", "core:window", "default", true},
      {":x", "", "x", true},
      {"a:b:", "a:b", "", true},
  };
  for (const Case& c : cases) {
    PermissionRef ref = parse_permission_ref(c.text);
    EXPECT_EQ(ref.list_key, c.list) << c.text;
    EXPECT_EQ(ref.identifier, c.identifier) << c.text;
    EXPECT_EQ(ref.qualified, c.qualified) << c.text;
  }
}

// Trace: core:default leads to core:beta:default, which gives allow-q (plugin:beta|q), and to
// core:alpha:default, which gives allow-z-cmd and allow-x-cmd. allow-app-two is unqualified and
// resolves to app_two. core:beta:deny-q lands in denied. "core:" lists become "plugin:<rest>|"
// keys. The expected keys are sorted, so x_cmd precedes z_cmd despite the group's order.
TEST(ResolveAccessGrant, ExpandsGroupsAndFormsKeys) {
  auto resolved = resolve_access_grant(fixture_grant({"core:default", "allow-app-two", "core:beta:deny-q"}),
                                       fixture_lists());
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_THAT(keys_of(resolved->allowed),
              ElementsAre("app_two", "plugin:alpha|x_cmd", "plugin:alpha|z_cmd", "plugin:beta|q"));
  // Each key is reached exactly once here, so each holds exactly one run of three grants.
  for (const auto& [key, grants] : resolved->allowed) EXPECT_EQ(describe(grants), one_run) << key;
  EXPECT_THAT(keys_of(resolved->denied), ElementsAre("plugin:beta|q"));
  EXPECT_EQ(describe(resolved->denied.at("plugin:beta|q")), one_run);
}

// x_cmd is reached twice, directly and through alpha's default group. Repeats are not merged, so
// its grants hold two full runs back to back. core:beta:both puts q in both maps.
TEST(ResolveAccessGrant, FurtherGroupsAndRepeatedCommands) {
  auto resolved = resolve_access_grant(
      fixture_grant({"core:beta:both", "core:alpha:allow-x-cmd", "core:alpha:default"}), fixture_lists());
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_THAT(keys_of(resolved->allowed),
              ElementsAre("plugin:alpha|x_cmd", "plugin:alpha|z_cmd", "plugin:beta|q"));
  EXPECT_THAT(keys_of(resolved->denied), ElementsAre("plugin:beta|q"));
  // Reached twice: two runs, one after the other.
  std::vector<std::string> two_runs = one_run;
  two_runs.insert(two_runs.end(), one_run.begin(), one_run.end());
  EXPECT_EQ(describe(resolved->allowed.at("plugin:alpha|x_cmd")), two_runs);
}

// Without local pages only the origin grants remain. With neither local pages nor origins the
// command produces no key at all, rather than a key with an empty list.
TEST(ResolveAccessGrant, RunsFollowTheGrantsPages) {
  AccessGrant remote_only = fixture_grant({"core:alpha:allow-y-cmd"});
  remote_only.local_pages = false;
  auto resolved = resolve_access_grant(remote_only, fixture_lists());
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_THAT(
      describe(resolved->allowed.at("plugin:alpha|y_cmd")),
      ElementsAre("https://example.com [main aux-*] [view]", "https://example.com/* [main aux-*] [view]"));

  AccessGrant nowhere = remote_only;
  nowhere.origin_patterns.clear();
  resolved = resolve_access_grant(nowhere, fixture_lists());
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_THAT(resolved->allowed, IsEmpty());
}

// Index 0 is the local grant, so 1 and 2 are the origin grants. Each grant compiles its own
// pattern object, even for the same text in another command: use_count 1 means it is the sole
// owner. Copying a CommandGrant shares the pointer, which raises the count to 2.
TEST(ResolveAccessGrant, GrantsOwnTheirCompiledPatterns) {
  auto resolved = resolve_access_grant(fixture_grant({"core:alpha:default"}), fixture_lists());
  ASSERT_TRUE(resolved) << resolved.error();
  const auto& x = resolved->allowed.at("plugin:alpha|x_cmd");
  const auto& z = resolved->allowed.at("plugin:alpha|z_cmd");
  ASSERT_EQ(x.size(), 3u);
  ASSERT_EQ(z.size(), 3u);
  const OriginPattern* x1 = x[1].origin();
  const OriginPattern* x2 = x[2].origin();
  const OriginPattern* z1 = z[1].origin();
  ASSERT_TRUE(x1 && x2 && z1);
  EXPECT_NE(x1->pattern.get(), z1->pattern.get());
  EXPECT_NE(x1->pattern.get(), x2->pattern.get());
  EXPECT_EQ(x1->pattern.use_count(), 1);
  const CommandGrant copy = x[1];
  const OriginPattern* shared = copy.origin();
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->pattern.get(), x1->pattern.get());
  EXPECT_EQ(x1->pattern.use_count(), 2);
}

// Covers these cases in turn: unknown list; unknown identifier in a known list; an unqualified
// name looked up in the application list; "default" on a list without one; a direct and a two-list
// loop; an origin without a scheme; a path-only origin; and a window pattern that does not
// compile.
TEST(ResolveAccessGrant, Failures) {
  struct Case {
    std::vector<std::string> permissions;
    std::vector<std::string> origins;
    std::vector<std::string> windows;
    std::string error_part;
  };
  const std::vector<std::string> origins = {"https://example.com"};
  const std::vector<std::string> windows = {"main"};
  const Case cases[] = {
      {{"nowhere:allow-x"}, origins, windows, "unknown permission list `nowhere`"},
      {{"core:alpha:allow-w-cmd"}, origins, windows, "unknown permission `allow-w-cmd`"},
      {{"allow-x-cmd"}, origins, windows, "unknown permission `allow-x-cmd` in list `__app-acl__`"},
      {{"default"}, origins, windows, "`__app-acl__` has no default group"},
      {{"loop:default"}, origins, windows, "contains itself"},
      {{"ping:default"}, origins, windows, "contains itself"},
      {{"core:alpha:allow-x-cmd"}, {"example.com"}, windows, "example.com"},
      {{"core:alpha:allow-x-cmd"}, {"/path/*"}, windows, "/path/*"},
      {{"core:alpha:allow-x-cmd"}, origins, {"[main"}, "[main"},
  };
  for (const Case& c : cases) {
    // Every case starts from the same grant identifier "test-grant", which each error must
    // mention.
    AccessGrant grant = fixture_grant(c.permissions);
    grant.origin_patterns = c.origins;
    grant.window_patterns = c.windows;
    auto resolved = resolve_access_grant(grant, fixture_lists());
    ASSERT_FALSE(resolved) << c.error_part;
    EXPECT_THAT(resolved.error(), HasSubstr(c.error_part));
    EXPECT_THAT(resolved.error(), HasSubstr("test-grant"));
  }
}

}  // namespace
