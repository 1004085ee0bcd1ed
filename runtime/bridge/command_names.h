// Literal names of the runtime's own commands that the bridge treats specially.
#pragma once

#include <string_view>

namespace runtime::bridge {

// The application set's query of the runtime's version ("plugin:app|toolkit_version").
// Its name sorts between "supports_multiple_windows" and "version", in command names
// and in permission identifiers alike.
inline constexpr std::string_view framework_version_command = "toolkit_version";

// The runtime's internal data-fetch command: a call of exactly this key passes the
// permission check without a grant and goes to the command set `channel_command_set`.
inline constexpr std::string_view channel_command_set = "__channel__";
inline constexpr std::string_view channel_fetch_command = "plugin:__channel__|fetch";

}  // namespace runtime::bridge
