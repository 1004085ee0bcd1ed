/*
 * Resolves the portal capability's grant against the permission lists and moves the resulting
 * allowed and denied grants into a PermissionSet marked as having its own manifest. A resolution
 * error is passed through unchanged.
 */
#include "config/permission_set.h"

#include <utility>

#include "config/portal_capability.h"
#include "runtime/bridge/access_grant.h"

namespace config {

runtime::Expected<runtime::bridge::PermissionSet, std::string> build_permission_set(
    const runtime::bridge::PermissionLists& lists) {
  auto resolved = runtime::bridge::resolve_access_grant(portal_capability_grant(), lists);
  if (!resolved) return runtime::unexpected(std::move(resolved).error());

  runtime::bridge::PermissionSet set;
  set.allowed_grants = std::move(resolved->allowed);
  set.denied_grants = std::move(resolved->denied);
  set.has_own_manifest = true;
  return set;
}

}  // namespace config
