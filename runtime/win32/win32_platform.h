// The Windows platform for the runtime core. The web view backend for
// Windows (WebView2) is not part of this build, so the factory fails where
// the runtime would build its event loop and web engine environment.
#pragma once

#include <string_view>

#include "runtime/core/platform.h"

namespace runtime::win32 {

inline constexpr std::string_view no_webview_backend_text =
    "the web engine environment cannot be created: this build has no WebView2 backend";

core::PlatformFactory win32_platform();

}  // namespace runtime::win32
