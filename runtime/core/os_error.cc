/*
 * Builds an OsError from an errno value, using the system category's message.
 */
#include "runtime/core/os_error.h"

#include <system_error>

namespace runtime::core {

OsError os_error_from_errno(int code) { return OsError{code, std::system_category().message(code)}; }

}  // namespace runtime::core
