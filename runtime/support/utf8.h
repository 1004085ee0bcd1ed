// UTF-8: validation, repair, decoding (every ill-formed sequence becomes one
// U+FFFD per maximal subpart, as the Encoding Standard's decoder does) and encoding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace runtime::support {

// Decodes the code point at bytes[i] and moves i past it; an ill-formed
// sequence gives U+FFFD and moves i past its maximal subpart.
char32_t next_code_point(std::string_view bytes, std::size_t& i);

// True when the bytes are well-formed UTF-8 (no surrogates, no overlongs).
bool is_valid_utf8(std::string_view bytes);

// Replaces every ill-formed sequence with U+FFFD.
std::string repair_utf8(std::string_view bytes);

// Decodes (with replacement) to code points.
std::u32string decode_utf8(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);
std::string encode_utf8(std::u32string_view code_points);

}  // namespace runtime::support
