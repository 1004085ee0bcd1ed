// The page scripts injected into the top frame of every page at document
// start, in order: the runtime's script API (window.__VORN__), the
// launch-at-login bindings and the notification bindings. They are embedded
// at build time from the .js files beside this header.
//
// The API script reaches the bridge through the message handler
// `message_handler_name` and carries `bridge_key_placeholder`, which the
// backend replaces with the run's key when it injects the script; the key
// exists nowhere else in the page.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace runtime::script {

inline constexpr std::string_view message_handler_name = "__vornBridge";
inline constexpr std::string_view bridge_key_placeholder = "@@VORN_BRIDGE_KEY@@";

std::span<const std::string_view> page_scripts();

// `script` with every bridge_key_placeholder replaced by `key`, escaped for a
// single-quoted script string.
std::string with_bridge_key(std::string_view script, std::string_view key);

}  // namespace runtime::script
