#include "icons/default_icon.h"

namespace icons {

// Placeholder until the artwork lands.
const std::array<std::uint8_t, 32 * 32 * 4> default_icon_rgba{};

}  // namespace icons
