// The run's bridge key: 16 bytes from the system's random source, Z85-encoded to
// 20 characters. The page script sends it with every call in the field
// `bridge_key_field`; a call with any other key is never answered.
#pragma once

#include <string>
#include <string_view>

#include "runtime/support/expected.h"

namespace runtime::bridge {

inline constexpr std::string_view bridge_key_field = "key";

Expected<std::string, std::string> make_bridge_key();

}  // namespace runtime::bridge
