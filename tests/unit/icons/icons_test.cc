/*
 * Tests the icon set. The built-in 32x32 RGBA default icon is checked for size, transparent
 * corners and two rising green strokes. The files from make_icon_files are compared byte for byte
 * with the copies committed under the source tree, and their PNG, ICO and ICNS structure is
 * checked. decode_png is a small reader built on zlib's crc32 and uncompress; it is used for both
 * standalone PNGs and the PNGs held inside the ICO and ICNS containers. be32, le16 and le32 read
 * the header fields, and the caller must keep the read inside the buffer.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "icons/default_icon.h"
#include "icons/icon_files.h"

namespace icons {
namespace {

// Reads four bytes at at as a big-endian value; the PNG and ICNS headers use this order.
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
         b[at + 3];
}
// Returns 32 bits, not 16, so le32 can shift the high half by 16 without losing it; bytes 0x06
// 0x00 give 6.
std::uint32_t le16(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8;
}
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// size is the edge length in pixels, since only square images pass. rgba holds size*size*4 bytes,
// row by row.
struct Decoded {
  std::uint32_t size = 0;
  Bytes rgba;
};

// Records a non-fatal failure with its reason and returns empty, so a check can fail and return in
// one statement.
std::optional<Decoded> failed(const std::string& why) {
  ADD_FAILURE() << why;
  return std::nullopt;
}

// A strict reader for the PNGs we write: square 8-bit RGBA, no interlace,
// chunks IHDR, IDAT..., IEND with valid CRCs. Fails the test otherwise.
std::optional<Decoded> decode_png(const Bytes& png) {
  // The fixed eight-byte signature that every PNG starts with.
  const Bytes signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (png.size() < 8 || !std::equal(signature.begin(), signature.end(), png.begin())) {
    return failed("no PNG signature");
  }
  std::vector<std::string> types;
  Bytes ihdr, idat;
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the 12 bytes of
  // overhead; an empty IEND chunk takes exactly 12.
  for (std::size_t at = 8; at < png.size();) {
    if (at + 12 > png.size()) return failed("truncated chunk");
    const std::uint32_t length = be32(png, at);
    if (at + 12 + length > png.size()) return failed("chunk overruns the file");
    // The CRC covers the type and the data but not the length field. A mismatch is recorded, yet
    // reading goes on so later chunks are still checked.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + at + 4, length + 4));
    EXPECT_EQ(crc, be32(png, at + 8 + length)) << "chunk CRC";
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const auto data = png.begin() + static_cast<std::ptrdiff_t>(at + 8);
    // IDAT data is appended rather than replaced because one zlib stream may be split over several
    // chunks.
    if (type == "IHDR") ihdr.assign(data, data + length);
    if (type == "IDAT") idat.insert(idat.end(), data, data + length);
    types.push_back(type);
    at += 12 + length;
  }
  EXPECT_EQ(types.front(), "IHDR");
  EXPECT_EQ(types.back(), "IEND");
  // IHDR is width and height, then five single-byte fields. The test requires bit depth 8 and
  // colour type 6 (RGBA), with compression, filter and interlace all zero.
  if (ihdr.size() != 13) return failed("IHDR length");
  Decoded out;
  out.size = be32(ihdr, 0);
  EXPECT_EQ(be32(ihdr, 4), out.size) << "square";
  EXPECT_EQ(Bytes(ihdr.begin() + 8, ihdr.end()), (Bytes{8, 6, 0, 0, 0})) << "8-bit RGBA, no interlace";

  // Each stored row starts with one filter byte, so a 32-pixel image inflates to (128 + 1) * 32 =
  // 4128 bytes.
  const std::size_t stride = std::size_t{out.size} * 4;
  Bytes raw((stride + 1) * out.size);
  uLongf raw_size = static_cast<uLongf>(raw.size());
  // The inflated length must equal the expected size exactly; a shorter stream is refused as well
  // as a longer one.
  if (uncompress(raw.data(), &raw_size, idat.data(), static_cast<uLong>(idat.size())) != Z_OK ||
      raw_size != raw.size()) {
    return failed("image data does not inflate to its size");
  }
  out.rgba.resize(stride * out.size);
  for (std::size_t y = 0; y < out.size; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = raw.data() + y * (stride + 1) + 1;
    std::uint8_t* row = out.rgba.data() + y * stride;
    // Rows are rebuilt in place, so the row above is already unfiltered when the next row reads
    // it; on the first row there is none, and b and c count as zero.
    const std::uint8_t* up = y ? row - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // a, b and c are the same channel in the left, upper and upper-left pixels, four bytes apart
      // because each pixel has four bytes; neighbours outside the image count as zero.
      const int a = i >= 4 ? row[i - 4] : 0;
      const int b = up ? up[i] : 0;
      const int c = up && i >= 4 ? up[i - 4] : 0;
      int predictor = 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          predictor = a;
          break;
        case 2:
          predictor = b;
          break;
        case 3:
          // Integer division rounds down, so a = 3 and b = 4 predict 3.
          predictor = (a + b) / 2;
          break;
        case 4: {
          // Paeth picks the neighbour closest to a + b - c, preferring a, then b, on ties. For
          // a=10, b=20, c=15: p=15, pa=5, pb=5, pc=0, so c is chosen.
          const int p = a + b - c;
          const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predictor = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
          break;
        }
        default:
          return failed("filter type " + std::to_string(filter));
      }
      // The cast wraps the sum modulo 256, which undoes filters that stored differences modulo
      // 256.
      row[i] = static_cast<std::uint8_t>(in[i] + predictor);
    }
  }
  return out;
}

// Reads the whole file in binary mode; an unreadable path records a failure and yields an empty
// buffer.
Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes committed(const std::string& name) {
  return read_file(std::string(VORN_SOURCE_DIR) + "/icons/" + name);
}

struct Pixel {
  std::uint8_t r, g, b, a;
};
// Row-major with four bytes per pixel; pixel (1, 1) starts at (32 + 1) * 4 = 132.
Pixel pixel(std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * default_icon_size + x) * 4;
  return {default_icon_rgba[at], default_icon_rgba[at + 1], default_icon_rgba[at + 2],
          default_icon_rgba[at + 3]};
}

TEST(DefaultIcon, Is32By32Rgba) {
  EXPECT_EQ(default_icon_size, 32u);
  // 32 * 32 pixels * 4 bytes = 4096.
  EXPECT_EQ(default_icon_rgba.size(), 4096u);
}

TEST(DefaultIcon, IsAWhiteSquareWithTransparentCorners) {
  for (auto [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}}) {
    EXPECT_EQ(pixel(x, y).a, 0) << x << "," << y;
  }
  // Between the strokes, in the middle of the square.
  const Pixel middle = pixel(16, 16);
  EXPECT_EQ((std::vector<int>{middle.r, middle.g, middle.b, middle.a}),
            (std::vector<int>{255, 255, 255, 255}));
}

// Two green strokes, one above the other, each rising from lower left to upper
// right, in about (10, 183, 126).
TEST(DefaultIcon, CarriesTwoRisingGreenStrokes) {
  constexpr std::uint32_t n = default_icon_size;
  // Opaque and with green above red by more than 120; the stroke colour (10, 183, 126) passes with
  // 173.
  auto green = [](Pixel p) { return p.a == 255 && p.g - p.r > 120; };

  // The strongest green is the strokes' colour.
  Pixel darkest{255, 255, 255, 255};
  for (std::uint32_t y = 0; y < n; ++y) {
    for (std::uint32_t x = 0; x < n; ++x) {
      if (pixel(x, y).r < darkest.r) darkest = pixel(x, y);
    }
  }
  EXPECT_NEAR(darkest.r, 10, 4);
  EXPECT_NEAR(darkest.g, 183, 4);
  EXPECT_NEAR(darkest.b, 126, 4);

  // Label the 8-connected green regions.
  std::vector<int> label(n * n, -1);
  // left_y and right_y average the rows of pixels near the left and right ends of a stroke, and
  // mean_y averages all its rows.
  struct Stroke {
    int pixels = 0;
    std::uint32_t min_x = n, max_x = 0;
    double left_y = 0, right_y = 0, mean_y = 0;
  };
  std::vector<Stroke> strokes;
  // Scans in row-major order; each unlabelled green pixel starts a new region. The region is then
  // grown with an explicit stack over all eight neighbours. A label is set when a pixel is pushed,
  // so each pixel enters the stack once.
  for (std::uint32_t start = 0; start < n * n; ++start) {
    if (label[start] >= 0 || !green(pixel(start % n, start / n))) continue;
    const int id = static_cast<int>(strokes.size());
    strokes.emplace_back();
    std::vector<std::uint32_t> todo{start};
    label[start] = id;
    std::vector<std::uint32_t> members;
    while (!todo.empty()) {
      const std::uint32_t at = todo.back();
      todo.pop_back();
      members.push_back(at);
      const int x = static_cast<int>(at % n), y = static_cast<int>(at / n);
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= static_cast<int>(n) || ny >= static_cast<int>(n)) continue;
          const auto next = static_cast<std::uint32_t>(ny) * n + static_cast<std::uint32_t>(nx);
          if (label[next] < 0 && green(pixel(next % n, next / n))) {
            label[next] = id;
            todo.push_back(next);
          }
        }
      }
    }
    Stroke& s = strokes.back();
    for (std::uint32_t at : members) {
      s.min_x = std::min(s.min_x, at % n);
      s.max_x = std::max(s.max_x, at % n);
      s.mean_y += at / n;
    }
    s.pixels = static_cast<int>(members.size());
    s.mean_y /= s.pixels;
    int left = 0, right = 0;
    for (std::uint32_t at : members) {
      // Pixels within two columns of either end form the end samples; the extreme pixel itself is
      // always included, so left and right are never zero.
      if (at % n <= s.min_x + 2) s.left_y += at / n, ++left;
      if (at % n + 2 >= s.max_x) s.right_y += at / n, ++right;
    }
    s.left_y /= left;
    s.right_y /= right;
  }

  ASSERT_EQ(strokes.size(), 2u);
  // Rows grow downward, so after sorting strokes[0] is the upper stroke.
  std::sort(strokes.begin(), strokes.end(), [](auto& a, auto& b) { return a.mean_y < b.mean_y; });
  EXPECT_GT(strokes[1].mean_y - strokes[0].mean_y, 4.0) << "one above the other";
  for (const Stroke& s : strokes) {
    EXPECT_GE(s.pixels, 40);
    EXPECT_GE(s.max_x - s.min_x, 16u) << "spans the square";
    // A stroke that rises to the right sits lower on its left end, giving a larger row number
    // there.
    EXPECT_GT(s.left_y - s.right_y, 3.0) << "rises to the right";
  }
}

TEST(IconFiles, AreTheBundleFilesInOrder) {
  auto files = make_icon_files();
  ASSERT_TRUE(files.has_value()) << files.error();
  std::vector<std::string> paths;
  for (const auto& f : *files) paths.push_back(f.path);
  // The order of this list is the order the generator must produce.
  EXPECT_EQ(paths, (std::vector<std::string>{"32x32.png", "128x128.png", "128x128@2x.png", "icon.icns",
                                             "icon.ico"}));
}

TEST(IconFiles, CommittedFilesMatchTheGenerator) {
  auto files = make_icon_files();
  ASSERT_TRUE(files.has_value()) << files.error();
  for (const auto& f : *files) {
    // Byte equality with the committed files keeps the checked-in icons in step with the
    // generator.
    EXPECT_TRUE(committed(f.path) == f.bytes)
        << "icons/" << f.path << " is stale: rebuild and run `make_icons icons` (target update_icons)";
  }
  // Deterministic: a second run gives the same bytes.
  auto again = make_icon_files();
  ASSERT_TRUE(again.has_value());
  for (std::size_t i = 0; i < files->size(); ++i) EXPECT_TRUE((*files)[i].bytes == (*again)[i].bytes);
}

TEST(IconFiles, PngsHaveTheirNamedSizes) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
  for (auto [name, size] : cases) {
    SCOPED_TRACE(name);
    // rgba[3] below is the alpha of the top-left pixel.
    auto image = decode_png(committed(name));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size, size);
    EXPECT_EQ(image->rgba[3], 0) << "transparent corner";
  }
}

TEST(IconFiles, SmallPngIsTheDefaultIcon) {
  auto image = decode_png(committed("32x32.png"));
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->size, default_icon_size);
  // The small PNG must decode to exactly the built-in pixels, with no colour loss.
  EXPECT_TRUE(
      std::equal(image->rgba.begin(), image->rgba.end(), default_icon_rgba.begin(), default_icon_rgba.end()));
}

TEST(IconFiles, IcoHoldsSixPngImagesInOrder) {
  const Bytes ico = committed("icon.ico");
  // The ICO header is 6 bytes (reserved, type, count), followed by six 16-byte directory entries,
  // 102 bytes in all.
  ASSERT_GE(ico.size(), 6u + 6 * 16);
  EXPECT_EQ(le16(ico, 0), 0u);  // reserved
  EXPECT_EQ(le16(ico, 2), 1u);  // icon, not cursor
  ASSERT_EQ(le16(ico, 4), 6u);
  const std::uint32_t sizes[] = {32, 16, 24, 48, 64, 256};
  std::size_t expected_offset = 6 + 6 * 16;
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(sizes[i]);
    const std::size_t entry = 6 + 16 * i;
    // The width and height bytes hold the size modulo 256, so only the 256 entry stores 0.
    EXPECT_EQ(ico[entry], sizes[i] % 256);  // 0 stands for 256
    EXPECT_EQ(ico[entry + 1], sizes[i] % 256);
    EXPECT_EQ(ico[entry + 2], 0);          // no palette
    EXPECT_EQ(le16(ico, entry + 4), 1u);   // planes
    EXPECT_EQ(le16(ico, entry + 6), 32u);  // bits per pixel
    const std::uint32_t length = le32(ico, entry + 8);
    const std::uint32_t offset = le32(ico, entry + 12);
    // Images must follow the directory back to back, the first at byte 102. Each next offset is
    // the previous offset plus its length, and the last image must end at the end of the file.
    EXPECT_EQ(offset, expected_offset);
    ASSERT_LE(std::size_t{offset} + length, ico.size());
    expected_offset = std::size_t{offset} + length;
    auto image = decode_png(Bytes(ico.begin() + offset, ico.begin() + offset + length));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size, sizes[i]);
    if (sizes[i] == default_icon_size) {
      EXPECT_TRUE(std::equal(image->rgba.begin(), image->rgba.end(), default_icon_rgba.begin(),
                             default_icon_rgba.end()));
    }
  }
  EXPECT_EQ(expected_offset, ico.size());
}

TEST(IconFiles, IcnsHoldsPngEntries) {
  const Bytes icns = committed("icon.icns");
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
  // The header's big-endian length must equal the whole file size.
  EXPECT_EQ(be32(icns, 4), icns.size());
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  for (std::size_t at = 8; at < icns.size();) {
    ASSERT_LE(at + 8, icns.size());
    const std::uint32_t length = be32(icns, at + 4);  // after the four-character type
    // Each entry length includes its own 8-byte type and length header; requiring at least 8 also
    // keeps the loop advancing.
    ASSERT_GE(length, 8u);
    ASSERT_LE(at + length, icns.size());
    auto image = decode_png(Bytes(icns.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                  icns.begin() + static_cast<std::ptrdiff_t>(at + length)));
    ASSERT_TRUE(image.has_value());
    entries.emplace_back(std::string(icns.begin() + static_cast<std::ptrdiff_t>(at),
                                     icns.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                         image->size);
    at += length;
  }
  // Type codes and pixel sizes in file order; sizes 32 and 256 each appear under two types.
  const std::vector<std::pair<std::string, std::uint32_t>> expected = {
      {"icp4", 16}, {"icp5", 32}, {"ic11", 32}, {"ic12", 64}, {"ic07", 128}, {"ic13", 256}, {"ic08", 256}};
  EXPECT_EQ(entries, expected);
}

TEST(IconFiles, PngEncoderRefusesMismatchedData) {
  const Bytes three_pixels(12, 0);
  // Twelve bytes are three pixels, not the 2 * 2 * 4 = 16 a 2x2 image needs; an empty 0-size image
  // is refused too.
  EXPECT_FALSE(encode_png(three_pixels, 2).has_value());
  EXPECT_FALSE(encode_png({}, 0).has_value());
}

}  // namespace
}  // namespace icons
