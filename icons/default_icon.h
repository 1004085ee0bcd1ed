// The default window icon: 32 x 32 RGBA pixels, drawn by icons/artwork.
#pragma once

#include <array>
#include <cstdint>

namespace icons {

inline constexpr std::uint32_t default_icon_size = 32;
extern const std::array<std::uint8_t, 32 * 32 * 4> default_icon_rgba;

}  // namespace icons
