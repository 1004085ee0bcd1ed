// The page scripts injected into every page, in order: the runtime's script
// API, the launch-at-login bindings and the notification bindings.
#pragma once

#include <span>
#include <string_view>

namespace runtime::script {

std::span<const std::string_view> page_scripts();

}  // namespace runtime::script
