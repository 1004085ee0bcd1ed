// The icon files that packaging bundles, rendered from icons/artwork.h:
// PNG encoding of RGBA images, ICO and ICNS containers holding PNG images, and
// the five files of the bundle with their byte contents. The output is
// deterministic: the same bytes on every run.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/support/expected.h"

namespace icons {

using Bytes = std::vector<std::uint8_t>;

// The sizes of the .ico's images, in the order of its directory entries.
inline constexpr std::uint32_t ico_sizes[] = {32, 16, 24, 48, 64, 256};

struct IcnsEntry {
  char type[5];  // four-character code
  std::uint32_t size;
};
// The .icns's entries, in order; all hold PNG images.
inline constexpr IcnsEntry icns_entries[] = {
    {"icp4", 16}, {"icp5", 32}, {"ic11", 32}, {"ic12", 64}, {"ic07", 128}, {"ic13", 256}, {"ic08", 256},
};

struct IconFile {
  std::string path;  // relative to the icons folder, e.g. "32x32.png"
  Bytes bytes;
};

// The artwork at size x size as RGBA bytes.
Bytes render_rgba(std::uint32_t size);

// An 8-bit RGBA PNG of a size x size image (no ancillary chunks).
runtime::Expected<Bytes, std::string> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t size);

// "32x32.png", "128x128.png", "128x128@2x.png", "icon.icns", "icon.ico", in that order.
runtime::Expected<std::vector<IconFile>, std::string> make_icon_files();

}  // namespace icons
