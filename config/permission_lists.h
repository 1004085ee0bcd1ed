// The program's permission lists: its own list "__app-acl__" and the lists of the
// runtime's command sets and of the launch-at-login and notification facilities.
#pragma once

#include "runtime/bridge/permission_lists.h"

namespace config {

// The thirteen lists, each command with its "allow-" and "deny-" permission and,
// for every list but the program's own, its default group.
runtime::bridge::PermissionLists build_permission_lists();

}  // namespace config
