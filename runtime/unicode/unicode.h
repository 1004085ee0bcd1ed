// Unicode character properties and IDNA for the runtime, behind one facade:
// ICU on Linux; on Windows, range tables generated from ICU (tables.h) and the
// system's IdnToAscii.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace runtime::unicode {

// The general categories, numbered as ICU's UCharCategory.
enum class GeneralCategory : std::uint8_t {
  unassigned,              // Cn
  uppercase_letter,        // Lu
  lowercase_letter,        // Ll
  titlecase_letter,        // Lt
  modifier_letter,         // Lm
  other_letter,            // Lo
  non_spacing_mark,        // Mn
  enclosing_mark,          // Me
  combining_spacing_mark,  // Mc
  decimal_digit_number,    // Nd
  letter_number,           // Nl
  other_number,            // No
  space_separator,         // Zs
  line_separator,          // Zl
  paragraph_separator,     // Zp
  control_char,            // Cc
  format_char,             // Cf
  private_use_char,        // Co
  surrogate,               // Cs
  dash_punctuation,        // Pd
  start_punctuation,       // Ps
  end_punctuation,         // Pe
  connector_punctuation,   // Pc
  other_punctuation,       // Po
  math_symbol,             // Sm
  currency_symbol,         // Sc
  modifier_symbol,         // Sk
  other_symbol,            // So
  initial_punctuation,     // Pi
  final_punctuation,       // Pf
};
inline constexpr int general_category_count = 30;

// Binary properties; false beyond U+10FFFF.
bool is_id_start(char32_t c);
bool is_id_continue(char32_t c);
bool is_grapheme_extend(char32_t c);
// unassigned beyond U+10FFFF.
GeneralCategory general_category(char32_t c);

// UTS #46 ToASCII of a domain (UTF-8): nontransitional processing, CheckBidi
// and CheckJoiners on, STD3 rules off. Empty labels and the label and domain
// length limits are not errors, nor are hyphens at the start, the end or in
// the third and fourth positions of a label. None for any other error or an
// empty result.
std::optional<std::string> domain_to_ascii(std::string_view utf8);

}  // namespace runtime::unicode
