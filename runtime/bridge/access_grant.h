// Access grants and their resolution: a grant names windows, web views, pages and
// permissions (by reference into the permission lists); resolving it gives, for
// every command it reaches, one run of command grants.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/bridge/permission_lists.h"
#include "runtime/bridge/permission_set.h"
#include "runtime/support/expected.h"

namespace runtime::bridge {

struct AccessGrant {
  std::string identifier;
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  bool local_pages = false;
  std::vector<std::string> origin_patterns;
  std::vector<std::string> granted_permissions;  // permission references, in order
};

// "<list key>:<identifier>" split at the last ":", or a bare identifier, which
// names a permission of the application's own list.
struct PermissionRef {
  std::string_view list_key;
  std::string_view identifier;
  bool qualified = false;
};

PermissionRef parse_permission_ref(std::string_view reference);

struct ResolvedGrants {
  GrantMap allowed;
  GrantMap denied;
};

// Expands every reference of the grant in order (a list's "default" group member
// by member, recursively through qualified members) and, for each command of a
// permission reached, appends one run of grants under its command key: a local
// grant when the grant covers local pages, then one remote grant per origin
// pattern. Every grant gets patterns compiled for it alone (each origin text is
// parsed once). A grant for no page at all grants nothing. Allowed commands go to
// `allowed`, denied ones to `denied`. Fails on a reference to a missing list,
// permission or group, on a cycle among groups, and on a pattern that does not compile.
Expected<ResolvedGrants, std::string> resolve_access_grant(const AccessGrant& grant,
                                                           const PermissionLists& lists);

}  // namespace runtime::bridge
