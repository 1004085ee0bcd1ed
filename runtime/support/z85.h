// Z85 (ZeroMQ's base-85 text encoding) for byte strings whose length is a multiple of 4.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runtime/support/expected.h"

namespace runtime::support {

Expected<std::string, std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace runtime::support
