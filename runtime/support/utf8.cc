/*
 * Decodes UTF-8 one sequence at a time through sequence_length. That function accepts only
 * shortest forms, no surrogates and nothing above U+10FFFF. On failure it reports how many bytes
 * form the maximal ill-formed subpart. The validator, repairer and decoder all loop over it, and
 * the repairer and decoder replace each such subpart with one U+FFFD. The encoder writes code
 * points back as one to four bytes.
 */
#include "runtime/support/utf8.h"

namespace runtime::support {

namespace {

// Length of the well-formed sequence at the start of bytes, or 0 when the first
// bytes are ill-formed. On 0, *skip is the number of bytes that make up the
// maximal ill-formed subpart (replaced by one U+FFFD).
size_t sequence_length(std::string_view bytes, size_t* skip, char32_t* out) {
  // Requires a non-empty view: bytes[0] is read without a check, so next_code_point needs i <
  // bytes.size().
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  *skip = 1;
  if (b0 < 0x80) {
    *out = b0;
    return 1;
  }
  size_t need = 0;
  char32_t cp = 0;
  // lo and hi bound only the second byte. E0 needs A0..BF (no overlongs) and ED needs 80..9F (no
  // surrogates). F0 needs 90..BF and F4 needs 80..8F, which rules out overlongs and anything above
  // U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0Fu;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07u;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // C0, C1, F5..FF and lone continuation bytes 80..BF never start a sequence; each becomes a
    // one-byte subpart.
    return 0;
  }
  for (size_t i = 1; i <= need; ++i) {
    // A sequence cut off by the end of input fails, with skip covering the bytes already accepted.
    if (i >= bytes.size()) return 0;
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < lo || b > hi) return 0;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3Fu);
    *skip = i + 1;
  }
  *out = cp;
  return need + 1;
}

}  // namespace

char32_t next_code_point(std::string_view bytes, std::size_t& i) {
  size_t skip = 0;
  char32_t cp = 0;
  const size_t n = sequence_length(bytes.substr(i), &skip, &cp);
  if (n == 0) {
    i += skip;
    return 0xFFFD;
  }
  i += n;
  return cp;
}

bool is_valid_utf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // ASCII bytes are skipped without calling sequence_length.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t skip = 0;
    char32_t cp = 0;
    const size_t n = sequence_length(bytes.substr(i), &skip, &cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  size_t i = 0;
  while (i < bytes.size()) {
    size_t skip = 0;
    char32_t cp = 0;
    const size_t n = sequence_length(bytes.substr(i), &skip, &cp);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += skip;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t skip = 0;
    char32_t cp = 0;
    const size_t n = sequence_length(bytes.substr(i), &skip, &cp);
    if (n == 0) {
      out.push_back(0xFFFD);
      i += skip;
    } else {
      out.push_back(cp);
      i += n;
    }
  }
  return out;
}

// The lead byte carries the top bits and each continuation byte carries 6 more, e.g. U+20AC gives
// E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) append_utf8(out, c);
  return out;
}

}  // namespace runtime::support
