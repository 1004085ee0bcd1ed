// The capability "portal-remote": window "main", on local pages and on the
// portal's four origins, with the command sets' default groups, the window
// commands the shell needs, and the program's own two commands.
#pragma once

#include "runtime/bridge/access_grant.h"

namespace config {

runtime::bridge::AccessGrant portal_capability_grant();

}  // namespace config
