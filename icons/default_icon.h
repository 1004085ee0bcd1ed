// The default window icon: 32 x 32 RGBA pixels (red green blue alpha, 8 bits
// each, rows top to bottom), the artwork of icons/artwork.h rendered by the compiler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace icons {

inline constexpr std::uint32_t default_icon_size = 32;
extern const std::array<std::uint8_t, std::size_t{default_icon_size} * default_icon_size * 4>
    default_icon_rgba;

}  // namespace icons
