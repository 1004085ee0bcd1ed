#include "runtime/support/z85.h"

namespace runtime::support {

// Placeholder until the encoder lands.
Expected<std::string, std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  (void)bytes;
  return unexpected(std::string("not implemented"));
}

}  // namespace runtime::support
