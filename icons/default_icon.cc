/*
 * Computes the default window icon's pixels at compile time; constinit rules out run-time
 * initialization.
 */
#include "icons/default_icon.h"

#include "icons/artwork.h"

namespace icons {

constinit const std::array<std::uint8_t, std::size_t{default_icon_size}* default_icon_size* 4>
    default_icon_rgba = render_icon_array<default_icon_size>();

}  // namespace icons
