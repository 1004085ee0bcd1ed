// Host parsing: domains (through ICU's UTS #46 processing), IPv4 in all its
// number forms, IPv6 with compression, and opaque hosts.
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/unicode/unicode.h"
#include "runtime/url/text.h"
#include "runtime/url/url_record.h"

namespace runtime::url::detail {

namespace {

// Bytes that make any host invalid, opaque or not; the test is per byte, so bytes 0x80 and above
// always pass here.
bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Domains reject a wider set than opaque hosts: every C0 control, '%' and DEL as well; parse_host
// checks it on the ASCII result of domain_to_ascii.
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Splits on "." keeping empty items.
std::vector<std::string_view> split_dots(std::string_view input) {
  // Example: "1..2." gives "1", "", "2", "". parse_ipv4 drops only the final empty item, so an
  // inner empty part still fails there.
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// The IPv4 number parser; values saturate above 2^32 (they fail later anyway).
std::optional<uint64_t> parse_ipv4_number(std::string_view input) {
  // An empty part is not a number, which makes "1..2" fail as IPv4.
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // "0x" or "0X" selects hex, and a leading "0" followed by more characters selects octal; a lone
  // "0" stays decimal.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // A bare prefix such as "0x" means zero.
  if (input.empty()) return 0;
  uint64_t value = 0;
  for (char c : input) {
    unsigned digit;
    if (radix == 16 && is_ascii_hex_digit(static_cast<unsigned char>(c))) {
      digit = static_cast<unsigned>(hex_value(static_cast<unsigned char>(c)));
    } else if (radix == 10 && is_ascii_digit(static_cast<unsigned char>(c))) {
      digit = static_cast<unsigned>(c - '0');
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    // Clamping keeps value * radix from wrapping on long inputs; a clamped value is already above
    // every limit parse_ipv4 checks, so it is still rejected there.
    if (value > (uint64_t{1} << 40)) value = uint64_t{1} << 40;
  }
  return value;
}

// Decides whether a host must go through the IPv4 parser by looking at its last dot-separated
// label, ignoring one trailing dot. "a.0x1f." gives "0x1f", which parses as hex, so the result is
// true; "a.b" gives false.
bool ends_in_a_number(std::string_view input) {
  if (input.empty()) return false;
  std::string_view s = input;
  if (s.back() == '.') s.remove_suffix(1);
  const size_t dot = s.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? s : s.substr(dot + 1);
  if (!last.empty()) {
    bool all_digits = true;
    // An all-digit label counts even when its value is out of range, so "1.99999999999" fails as
    // IPv4 instead of passing as a domain.
    for (char c : last) all_digits = all_digits && is_ascii_digit(static_cast<unsigned char>(c));
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  // One trailing dot is allowed: "1.2.3.4." is read as four parts.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::array<uint64_t, 4> numbers{};
  for (size_t i = 0; i < parts.size(); ++i) {
    auto n = parse_ipv4_number(parts[i]);
    if (!n) return std::nullopt;
    numbers[i] = *n;
  }
  const size_t count = parts.size();
  // Every part but the last must fit in one byte.
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last part fills the remaining bytes, so with count parts it must be below 2^(8*(5-count)).
  // For "1.2.65535", count is 3 and the limit is 2^16, giving 1.2.255.255.
  if (numbers[count - 1] >= (uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  uint64_t ipv4 = numbers[count - 1];
  // The leading parts are placed from the top byte down.
  for (size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((ipv4 >> shift) & 0xFF);
    if (shift) out += '.';
  }
  return out;
}

// Parses the text between the brackets into eight 16-bit pieces, then writes them in canonical
// form.
std::optional<std::string> parse_ipv6(std::string_view input) {
  std::array<uint16_t, 8> address{};
  size_t piece = 0;
  std::optional<size_t> compress;
  size_t p = 0;
  const size_t n = input.size();
  auto at = [&](size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };
  // A leading colon must start "::". compress records the piece index where the zero gap is later
  // opened.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    ++piece;
    compress = piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" is invalid.
      if (compress) return std::nullopt;
      ++p;
      ++piece;
      compress = piece;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    // At most four hex digits form one piece.
    while (length < 4 && at(p) != -1 && is_ascii_hex_digit(static_cast<char32_t>(at(p)))) {
      value = value * 16 + static_cast<unsigned>(hex_value(static_cast<char32_t>(at(p))));
      ++p;
      ++length;
    }
    // A dot means the digits just read begin an embedded IPv4 address, so they are rewound and
    // read again as decimal.
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      p -= length;
      // The IPv4 tail fills two pieces, so it can start no later than piece 6.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (at(p) == -1 || !is_ascii_digit(static_cast<char32_t>(at(p)))) return std::nullopt;
        while (at(p) != -1 && is_ascii_digit(static_cast<char32_t>(at(p)))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    } else if (at(p) == ':') {
      ++p;
      // A single trailing colon is invalid.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece] = static_cast<uint16_t>(value);
    ++piece;
  }
  // Moves the pieces written after the gap to the end of the address and leaves zeros in the gap.
  // For "1::2", pieces are [1,2,0,...], piece is 2 and compress is 1, so one swap moves 2 to index
  // 7.
  if (compress) {
    size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    // Without compression, all eight pieces must be present.
    return std::nullopt;
  }

  // Serialize: the first longest run of two or more zero pieces becomes "::".
  std::optional<size_t> zero_run;
  // best starts at 1, so a single zero piece is never compressed. Only a strictly longer run
  // replaces an earlier one, which keeps the first of several equal runs.
  size_t best = 1;
  for (size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      zero_run = i;
    }
    i = j;
  }
  std::string out = "[";
  // After the separator for the zero run is written, the rest of that run's zeros are skipped.
  bool ignore0 = false;
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (zero_run == i) {
      // At the start the run needs "::". Elsewhere the previous piece already wrote one colon, so
      // one more colon makes "::".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    bool started = false;
    // Leading hex zeros are dropped, but at least one digit is always written.
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (static_cast<unsigned>(address[i]) >> shift) & 0xFu;
      if (digit || started || shift == 0) {
        out += kHex[digit];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// Opaque hosts keep their case and are only checked for forbidden bytes, then percent-encoded with
// the C0 control set.
std::optional<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  std::string out;
  percent_encode_append(out, input, EncodeSet::kC0Control);
  return out;
}

// domain to ASCII with beStrict false.
std::optional<std::string> domain_to_ascii(std::string domain) {
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // An ASCII domain is only lowercased: its "xn--" labels are kept as they are
  // written, as the standard's own data expects.
  if (ascii) {
    for (char& c : domain) c = ascii_lower(c);
    return domain;
  }
  // Non-ASCII input goes through the Unicode library; an empty optional from it makes the host
  // invalid.
  return runtime::unicode::domain_to_ascii(domain);
}

}  // namespace

// Bracketed input is always parsed as IPv6, whatever is_opaque says. Opaque hosts skip decoding.
// Domains are percent-decoded, repaired to valid UTF-8, mapped to ASCII and rechecked for
// forbidden bytes; number-like results then go to the IPv4 parser.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (is_opaque) return parse_opaque_host(input);
  // An empty non-opaque host is an error, while an empty opaque host yields an empty string.
  if (input.empty()) return std::nullopt;
  std::string decoded =
      input.find('%') == std::string_view::npos ? std::string(input) : percent_decode(input);
  if (!is_valid_utf8(decoded)) decoded = repair_utf8(decoded);
  auto ascii = domain_to_ascii(std::move(decoded));
  if (!ascii) return std::nullopt;
  for (char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace runtime::url::detail
