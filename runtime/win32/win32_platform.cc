/*
 * A platform factory that always fails with no_webview_backend_text; no Windows platform is built.
 */
#include "runtime/win32/win32_platform.h"

#include <string>

namespace runtime::win32 {

core::PlatformFactory win32_platform() {
  return []() -> Expected<core::Platform, std::string> {
    return unexpected(std::string(no_webview_backend_text));
  };
}

}  // namespace runtime::win32
