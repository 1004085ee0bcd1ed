// HKEY_CURRENT_USER through the Win32 registry API, for the launch-at-login
// store (runtime::autostart::UserRegistry): keys are opened with KEY_SET_VALUE or KEY_READ
// and never created; names are UTF-8 outside and UTF-16 inside; value data
// passes as it is. Errors carry the Win32 code and the system's message.
#pragma once

#include <memory>

#include "runtime/autostart/registry_store.h"

namespace runtime::win32 {

std::shared_ptr<runtime::autostart::UserRegistry> current_user_registry();

}  // namespace runtime::win32
