// The program's resolved permission set: the capability "portal-remote" resolved
// against the permission lists, every pattern compiled.
#pragma once

#include <string>

#include "runtime/bridge/permission_lists.h"
#include "runtime/bridge/permission_set.h"
#include "runtime/support/expected.h"

namespace config {

// 117 command keys with five grants each; nothing denied, no scopes, and
// has_own_manifest set. Fails when a pattern does not compile.
runtime::Expected<runtime::bridge::PermissionSet, std::string> build_permission_set(
    const runtime::bridge::PermissionLists& lists);

}  // namespace config
