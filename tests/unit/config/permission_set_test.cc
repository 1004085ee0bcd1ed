/*
 * Checks that the portal capability grant resolves against the built permission lists to the
 * granted keys, with the same five grants on each key. The result must not change with the order
 * or spelling of its references. It also checks the application context's authority against those
 * keys and counts. Calls through PortalDispatch are then decided by page origin, window label and
 * exact key: the handler sees only the grants that match the page. The channel fetch command
 * passes without any grant, and a call carrying a wrong run key gets no reply and exactly one
 * diagnostic line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/permission_lists.h"
#include "config/permission_set.h"
#include "config/portal_capability.h"
#include "runtime/bridge/access_grant.h"
#include "tests/unit/config/permission_fixture.h"

namespace {

using bridge_test::describe;
using permission_test::app_context;
using permission_test::granted_keys;
using permission_test::granted_run;
using permission_test::PortalDispatch;
using runtime::bridge::GrantMap;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::string svc(config::settings::service_domain);
const std::string portal(config::settings::portal_host);

// Keys in map iteration order. They are compared with a sorted expected list, so these tests need
// GrantMap to iterate its keys in sorted order.
std::vector<std::string> keys_of(const GrantMap& grants) {
  std::vector<std::string> keys;
  for (const auto& [key, list] : grants) keys.push_back(key);
  return keys;
}

// Turns each key's grant list into text, so two resolutions can be compared grant by grant.
std::vector<std::vector<std::string>> described(const GrantMap& grants) {
  std::vector<std::vector<std::string>> runs;
  for (const auto& [key, list] : grants) runs.push_back(describe(list));
  return runs;
}

TEST(PortalCapability, Values) {
  auto grant = config::portal_capability_grant();
  EXPECT_EQ(grant.identifier, "portal-remote");
  EXPECT_THAT(grant.window_patterns, ElementsAreArray({"main"}));
  EXPECT_THAT(grant.webview_patterns, IsEmpty());
  EXPECT_TRUE(grant.local_pages);
  EXPECT_THAT(grant.origin_patterns, ElementsAreArray({"https://" + svc, "https://" + svc + "/*",
                                                       "https://" + portal, "https://" + portal + "/*"}));
  EXPECT_EQ(portal, "www." + svc);
  EXPECT_EQ(grant.granted_permissions.size(), 9u);
}

TEST(PortalCapability, ResolvesToTheGrantedKeysWithFiveGrantsEach) {
  auto lists = config::build_permission_lists();
  auto resolved = runtime::bridge::resolve_access_grant(config::portal_capability_grant(), lists);
  ASSERT_TRUE(resolved) << resolved.error();
  const auto expected = granted_keys();
  // 117 granted keys, in sorted order. Each key must carry exactly granted_run(), none of its
  // grants may be scoped, and nothing may be denied.
  ASSERT_EQ(expected.size(), 117u);
  ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end()));
  EXPECT_THAT(keys_of(resolved->allowed), ElementsAreArray(expected));
  for (const auto& [key, grants] : resolved->allowed) {
    EXPECT_THAT(describe(grants), ElementsAreArray(granted_run())) << key;
    for (const auto& grant : grants) EXPECT_FALSE(grant.scope_number) << key;
  }
  EXPECT_THAT(resolved->denied, IsEmpty());
}

TEST(PortalCapability, CoreDefaultReachesNinetyTwoKeys) {
  auto lists = config::build_permission_lists();
  auto grant = config::portal_capability_grant();
  // Keeping only the core default reference drops the key count from 117 to 92. plugin:window|show
  // is among the keys lost, so it comes from another of the nine references.
  grant.granted_permissions = {"core:default"};
  auto resolved = runtime::bridge::resolve_access_grant(grant, lists);
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_EQ(resolved->allowed.size(), 92u);
  EXPECT_FALSE(resolved->allowed.contains("plugin:window|show"));
}

TEST(PortalCapability, OrderAndSpellingOfReferencesDoNotMatter) {
  auto lists = config::build_permission_lists();
  auto grant = config::portal_capability_grant();
  auto reference = runtime::bridge::resolve_access_grant(grant, lists);
  ASSERT_TRUE(reference) << reference.error();

  auto reversed = grant;
  std::reverse(reversed.granted_permissions.begin(), reversed.granted_permissions.end());
  auto spelled_out = grant;
  // Drops the first reference and appends the nine core group defaults, giving 17 references.
  // Resolution must still produce the same keys and grants.
  spelled_out.granted_permissions.erase(spelled_out.granted_permissions.begin());
  const char* groups[] = {"core:path:default",      "core:event:default", "core:window:default",
                          "core:webview:default",   "core:app:default",   "core:image:default",
                          "core:resources:default", "core:menu:default",  "core:tray:default"};
  spelled_out.granted_permissions.insert(spelled_out.granted_permissions.end(), std::begin(groups),
                                         std::end(groups));
  auto rotated = spelled_out;
  // Starts the list at its sixth reference and moves the first five to the end.
  std::rotate(rotated.granted_permissions.begin(), rotated.granted_permissions.begin() + 5,
              rotated.granted_permissions.end());

  for (const auto* variant : {&reversed, &spelled_out, &rotated}) {
    auto resolved = runtime::bridge::resolve_access_grant(*variant, lists);
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_EQ(keys_of(resolved->allowed), keys_of(reference->allowed));
    EXPECT_EQ(described(resolved->allowed), described(reference->allowed));
  }
}

TEST(PermissionSet, InTheApplicationContext) {
  const auto& authority = *app_context().authority;
  EXPECT_TRUE(authority.has_own_manifest());
  EXPECT_THAT(keys_of(authority.allowed_grants()), ElementsAreArray(granted_keys()));
  EXPECT_THAT(authority.denied_grants(), IsEmpty());
  EXPECT_THAT(authority.scopes().grant_scopes, IsEmpty());
  EXPECT_THAT(authority.scopes().shared_scopes, IsEmpty());
  // 585 grants are 117 keys times 5. 468 remote grants are 117 times 4, so each key has one local
  // grant and four grants that carry an origin. Each origin owns its pattern alone, with a use
  // count of 1.
  EXPECT_EQ(authority.permission_lists().size(), 13u);
  std::size_t grants = 0;
  std::size_t remote = 0;
  for (const auto& [key, list] : authority.allowed_grants()) {
    grants += list.size();
    for (const auto& grant : list) {
      remote += grant.origin() != nullptr;
      if (const auto* origin = grant.origin()) {
        EXPECT_EQ(origin->pattern.use_count(), 1) << key;
      }
    }
  }
  EXPECT_EQ(grants, 585u);
  EXPECT_EQ(remote, 468u);
}

TEST(PermissionSet, DecidesCallsByOriginLabelAndKey) {
  struct Case {
    std::string command;
    std::string page;
    std::string window;
    std::vector<std::string> grants;  // empty: refused by the check
  };
  const auto run = granted_run();
  const std::vector<std::string> portal_grants = {run[3], run[4]};
  const std::vector<std::string> domain_grants = {run[1], run[2]};
  const std::vector<std::string> local_grant = {run[0]};
  // The local page used by every local case.
  const std::string local = "http://vorn.localhost/";
  const Case cases[] = {
      // The portal host, any path, query or fragment.
      {"plugin:window|show", "https://" + portal + "/u", "main", portal_grants},
      {"plugin:window|show", "https://" + portal, "main", portal_grants},
      {"plugin:window|show", "https://" + portal + "/u/x?tab=2#top", "main", portal_grants},
      {"plugin:window|show", "https://" + portal + "/?#", "main", portal_grants},
      // The service domain.
      {"plugin:window|show", "https://" + svc + "/", "main", domain_grants},
      {"plugin:window|show", "https://" + svc + "/auth/callback?code=1", "main", domain_grants},
      // Other schemes, hosts, subdomains and ports.
      {"plugin:window|show", "http://" + portal + "/u", "main", {}},
      {"plugin:window|show", "https://a." + portal + "/u", "main", {}},
      {"plugin:window|show", "https://a." + svc + "/u", "main", {}},
      {"plugin:window|show", "https://" + svc + ".evil.test/u", "main", {}},
      {"plugin:window|show", "https://evil.test/" + portal, "main", {}},
      {"plugin:window|show", "https://" + portal + ":8443/u", "main", {}},
      // Window labels.
      {"plugin:window|show", "https://" + portal + "/u", "Main", {}},
      {"plugin:window|show", "https://" + portal + "/u", "main2", {}},
      {"plugin:window|show", "https://" + portal + "/u", "", {}},
      {"plugin:window|show", local, "mai", {}},
      // Local pages; the program's own commands need a grant there too.
      {"report_portal_status", local, "main", local_grant},
      {"report_portal_status", local, "other", {}},
      {"show_portal_notification", "https://" + portal + "/u", "main", portal_grants},
      // Listed, but not granted.
      {"plugin:window|close", "https://" + portal + "/u", "main", {}},
      {"plugin:window|set_title", local, "main", {}},
      {"plugin:webview|print", local, "main", {}},
      // Exact keys only.
      {"plugin:window|Show", "https://" + portal + "/u", "main", {}},
      {"plugin:window|show ", "https://" + portal + "/u", "main", {}},
      {"plugin:window|show|x", "https://" + portal + "/u", "main", {}},
      {"plugin:core:window|show", "https://" + portal + "/u", "main", {}},
      {"Report_portal_status", local, "main", {}},
      // Bare names other than the program's two never reach the hook.
      {"allow-report-portal-status", local, "main", {}},
      {"show", "https://" + portal + "/u", "main", {}},
  };
  // One dispatch serves every case, so handled is cleared before each call. A refused call must
  // leave it empty, and an answered one must record exactly one handling.
  PortalDispatch dispatch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.page + " [" + c.window + "]");
    dispatch.handled.clear();
    auto outcome = dispatch.call(c.command, c.page, c.window);
    if (c.grants.empty()) {
      EXPECT_EQ(outcome->refusal(), "Command " + c.command + " not allowed by ACL");
      EXPECT_THAT(dispatch.handled, IsEmpty());
    } else {
      EXPECT_TRUE(outcome->answered()) << outcome->refusal();
      ASSERT_EQ(dispatch.handled.size(), 1u);
      EXPECT_EQ(dispatch.handled[0].grants, c.grants);
    }
  }
  EXPECT_EQ(dispatch.diagnostics.str(), "");
}

// The channel fetch command is answered even from a foreign host and a window that is not "main".
TEST(PermissionSet, ChannelFetchPassesWithoutAGrant) {
  PortalDispatch dispatch;
  for (const char* page : {"https://evil.test/", "http://vorn.localhost/"}) {
    auto outcome = dispatch.call(std::string(runtime::bridge::channel_fetch_command), page, "other");
    EXPECT_TRUE(outcome->answered()) << page << " " << outcome->refusal();
  }
}

TEST(PermissionSet, WrongKeyIsNeverAnswered) {
  PortalDispatch dispatch;
  // The fifth argument is a run key that differs from PortalDispatch::run_key.
  auto outcome =
      dispatch.call("report_portal_status", "https://" + portal + "/u", "main", "", "Wr0ngKeyWr0ngKeyWr0n");
  EXPECT_THAT(outcome->replies, IsEmpty());
  EXPECT_THAT(dispatch.handled, IsEmpty());
  const std::string line = dispatch.diagnostics.str();
  // The single diagnostic line names the key that was sent and never the real run key.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  EXPECT_NE(line.find("Wr0ngKeyWr0ngKeyWr0n"), std::string::npos) << line;
  EXPECT_EQ(line.find(PortalDispatch::run_key), std::string::npos) << line;
}

}  // namespace
