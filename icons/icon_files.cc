/*
 * Produces the bundle's icon files from the shared artwork renderer. Each size is rendered to
 * RGBA, filtered row by row, deflated with zlib and wrapped in IHDR, IDAT and IEND chunks.
 * png_of_size memoizes these PNGs in a map owned by make_icon_files, so sizes shared by the PNG,
 * ICNS and ICO outputs are encoded only once. The ICO and ICNS containers only place those PNG
 * bytes behind their own headers. The first encoding error ends the chain and is returned as text.
 */
#include "icons/icon_files.h"

#include <zlib.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <map>

#include "icons/artwork.h"

namespace icons {
namespace {

using runtime::unexpected;

// Writes the most significant byte first, as PNG and ICNS require.
void put_be32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Writes the least significant byte first, for the ICO header fields.
void put_le16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_le32(Bytes& out, std::uint32_t v) {
  put_le16(out, v & 0xffff);
  put_le16(out, v >> 16);
}

// The length counts the data only. The CRC covers the type and the data but not the length, which
// is why start marks where the type begins.
void put_chunk(Bytes& out, const char (&type)[5], const Bytes& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
  put_be32(out, static_cast<std::uint32_t>(crc));
}

// Returns whichever of left, up and up-left is nearest to a + b - c, preferring a on ties, then b.
// For example, a=10, b=20, c=15 gives p=15 and distances 5, 5, 0, so c is returned.
std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Filtered scanlines: each row takes the filter type whose output has the
// smallest sum of absolute values, ties going to the lower type.
Bytes filter_rows(std::span<const std::uint8_t> rgba, std::uint32_t size) {
  const std::size_t stride = std::size_t{size} * 4;
  Bytes out;
  out.reserve((stride + 1) * size);
  Bytes candidate(stride);
  Bytes best(stride);
  // The row above the first row counts as all zeros, as PNG filtering defines.
  const Bytes zero_row(stride, 0);
  for (std::size_t y = 0; y < size; ++y) {
    const std::uint8_t* row = rgba.data() + y * stride;
    const std::uint8_t* up = y == 0 ? zero_row.data() : row - stride;
    std::uint64_t best_cost = std::numeric_limits<std::uint64_t>::max();
    std::uint8_t best_type = 0;
    for (std::uint8_t type = 0; type < 5; ++type) {
      std::uint64_t cost = 0;
      for (std::size_t i = 0; i < stride; ++i) {
        // Pixels are 4 bytes wide, so left and up_left are the same channel of the previous pixel.
        // The first pixel sees zeros.
        const std::uint8_t left = i >= 4 ? row[i - 4] : 0;
        const std::uint8_t up_left = i >= 4 ? up[i - 4] : 0;
        std::uint8_t predictor = 0;
        switch (type) {
          case 1:
            predictor = left;
            break;
          case 2:
            predictor = up[i];
            break;
          case 3:
            predictor = static_cast<std::uint8_t>((left + up[i]) / 2);
            break;
          case 4:
            predictor = paeth(left, up[i], up_left);
            break;
          default:
            break;
        }
        // The cast wraps the difference modulo 256, which the decoder's addition undoes.
        const auto value = static_cast<std::uint8_t>(row[i] - predictor);
        candidate[i] = value;
        // The byte is costed as a signed value, so 250 counts as 6 and 3 as 3. Residues near zero
        // in either direction are therefore cheap.
        cost += value < 128 ? value : 256u - value;
      }
      // The strict comparison keeps the lower type on ties. The swap keeps the winning bytes in
      // best and leaves candidate as a buffer to overwrite.
      if (cost < best_cost) {
        best_cost = cost;
        best_type = type;
        best.swap(candidate);
      }
    }
    out.push_back(best_type);
    out.insert(out.end(), best.begin(), best.end());
  }
  return out;
}

runtime::Expected<Bytes, std::string> deflate_bytes(const Bytes& data) {
  z_stream stream{};
  // Uses level 9, a 15-bit window with the zlib wrapper that PNG's IDAT expects, and memLevel 9.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    return unexpected(std::string("zlib: cannot start compression"));
  }
  // deflateBound sizes the buffer for a single Z_FINISH call, so one deflate call has to finish
  // the stream; any result other than Z_STREAM_END is reported as a failure.
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());  // zlib's API is not const-correct
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  // Trims the buffer to the bytes produced. deflateEnd runs on both the success and the failure
  // path.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return unexpected(std::string("zlib: compression failed"));
  return out;
}

runtime::Expected<Bytes, std::string> png_of_size(std::uint32_t size, std::map<std::uint32_t, Bytes>& cache) {
  // Returns a copy of the cached bytes. Failures are not cached, so a failing size is retried on
  // each request.
  if (auto it = cache.find(size); it != cache.end()) return it->second;
  auto png = encode_png(render_rgba(size), size);
  if (png) cache.emplace(size, *png);
  return png;
}

runtime::Expected<Bytes, std::string> make_ico(std::map<std::uint32_t, Bytes>& cache) {
  constexpr std::uint32_t count = std::size(ico_sizes);
  Bytes header;
  put_le16(header, 0);  // reserved
  put_le16(header, 1);  // icon
  put_le16(header, count);
  Bytes images;
  // Image data starts after the 6-byte header and one 16-byte directory entry per image: 6 + 16 *
  // 6 = 102 for the six sizes.
  std::uint32_t offset = 6 + 16 * count;
  for (std::uint32_t size : ico_sizes) {
    auto png = png_of_size(size, cache);
    if (!png) return png;
    const auto length = static_cast<std::uint32_t>(png->size());
    // A width byte cannot hold 256, so the format writes 0 for it; 256 is the only such size in
    // ico_sizes.
    header.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));  // width, 0 meaning 256
    header.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));  // height
    header.push_back(0);                                                  // no palette
    header.push_back(0);                                                  // reserved
    put_le16(header, 1);                                                  // colour planes
    put_le16(header, 32);                                                 // bits per pixel
    put_le32(header, length);
    put_le32(header, offset);
    // Offsets advance in ico_sizes order, the same order in which the images are appended.
    offset += length;
    images.insert(images.end(), png->begin(), png->end());
  }
  header.insert(header.end(), images.begin(), images.end());
  return header;
}

runtime::Expected<Bytes, std::string> make_icns(std::map<std::uint32_t, Bytes>& cache) {
  Bytes body;
  for (const IcnsEntry& entry : icns_entries) {
    auto png = png_of_size(entry.size, cache);
    if (!png) return png;
    body.insert(body.end(), entry.type, entry.type + 4);
    // Each entry's length counts its own 8-byte type and length plus the PNG.
    put_be32(body, static_cast<std::uint32_t>(png->size() + 8));
    body.insert(body.end(), png->begin(), png->end());
  }
  Bytes out{'i', 'c', 'n', 's'};
  // The file's total length also counts its own 8-byte header.
  put_be32(out, static_cast<std::uint32_t>(body.size() + 8));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

Bytes render_rgba(std::uint32_t size) {
  Bytes rgba(std::size_t{size} * size * 4);
  render_icon(size, rgba);
  return rgba;
}

runtime::Expected<Bytes, std::string> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t size) {
  // Rejects a zero size, or a buffer that is not exactly size * size * 4 bytes, before any
  // encoding work.
  if (rgba.size() != std::size_t{size} * size * 4 || size == 0) {
    return unexpected(std::string("image data does not match its size"));
  }
  auto compressed = deflate_bytes(filter_rows(rgba, size));
  if (!compressed) return compressed;

  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  put_be32(header, size);                        // width
  put_be32(header, size);                        // height
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", *compressed);
  put_chunk(png, "IEND", {});
  return png;
}

runtime::Expected<std::vector<IconFile>, std::string> make_icon_files() {
  std::map<std::uint32_t, Bytes> cache;
  std::vector<IconFile> files;
  // The 32, 128 and 256 PNGs made here are taken from the cache again by the ICNS and ICO that
  // follow.
  for (auto [path, size] : {std::pair{"32x32.png", 32u}, {"128x128.png", 128u}, {"128x128@2x.png", 256u}}) {
    auto png = png_of_size(size, cache);
    if (!png) return unexpected(std::move(png).error());
    files.push_back({path, std::move(*png)});
  }
  auto icns = make_icns(cache);
  if (!icns) return unexpected(std::move(icns).error());
  files.push_back({"icon.icns", std::move(*icns)});
  auto ico = make_ico(cache);
  if (!ico) return unexpected(std::move(ico).error());
  files.push_back({"icon.ico", std::move(*ico)});
  return files;
}

}  // namespace icons
