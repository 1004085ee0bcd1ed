// Z85 (ZeroMQ's base-85 text encoding) for byte strings whose length is a multiple of 4:
// every 4 bytes, read as a big-endian number, become 5 characters of the Z85 alphabet.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runtime/support/expected.h"

namespace runtime::support {

// The encoded text, 5/4 as long as the input; an error when the length is not a multiple of 4.
Expected<std::string, std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace runtime::support
