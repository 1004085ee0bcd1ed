// The Unicode facade as the runtime uses it; the same answers on ICU (Linux)
// and on the generated tables with IdnToAscii (Windows).
#include "runtime/unicode/unicode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using runtime::unicode::GeneralCategory;

// Each row gives the expected answers of the three binary-property queries for one code point.
// U+110000 lies past the code space and must give false for all three rather than fail.
TEST(Unicode, BinaryProperties) {
  struct Case {
    char32_t c;
    bool id_start, id_continue, grapheme_extend;
  };
  // U+200C and U+200D differ: the first is Grapheme_Extend but not ID_Continue, and the second is
  // neither. U+0301 and U+E0100 are both continue characters and extenders. '$' and '-' are
  // neither start nor continue characters.
  const Case cases[] = {
      {U'A', true, true, false},       {U'z', true, true, false},     {U'0', false, true, false},
      {U'_', false, true, false},      {U'$', false, false, false},   {U'-', false, false, false},
      {0x00B7, false, true, false},    {0xAD50, true, true, false},   {0x0301, false, true, true},
      {0x200C, false, false, true},    {0x200D, false, false, false}, {0x2118, true, true, false},
      {0x1F600, false, false, false},  {0xE0100, false, true, true},  {0x10FFFF, false, false, false},
      {0x110000, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runtime::unicode::is_id_start(c.c), c.id_start) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(runtime::unicode::is_id_continue(c.c), c.id_continue) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(runtime::unicode::is_grapheme_extend(c.c), c.grapheme_extend)
        << std::hex << static_cast<unsigned>(c.c);
  }
}

TEST(Unicode, GeneralCategories) {
  struct Case {
    char32_t c;
    GeneralCategory category;
  };
  // A lone surrogate is reported as surrogate rather than rejected. U+10FFFF and U+110000 both
  // come back unassigned.
  const Case cases[] = {
      {U'A', GeneralCategory::uppercase_letter},      {U'a', GeneralCategory::lowercase_letter},
      {0x01C5, GeneralCategory::titlecase_letter},    {0x02B0, GeneralCategory::modifier_letter},
      {0xAD50, GeneralCategory::other_letter},        {0x0300, GeneralCategory::non_spacing_mark},
      {0x20DD, GeneralCategory::enclosing_mark},      {0x0903, GeneralCategory::combining_spacing_mark},
      {U'7', GeneralCategory::decimal_digit_number},  {0x2160, GeneralCategory::letter_number},
      {0x00B2, GeneralCategory::other_number},        {U' ', GeneralCategory::space_separator},
      {0x3000, GeneralCategory::space_separator},     {0x2028, GeneralCategory::line_separator},
      {0x2029, GeneralCategory::paragraph_separator}, {0x0000, GeneralCategory::control_char},
      {0x009F, GeneralCategory::control_char},        {0x200B, GeneralCategory::format_char},
      {0xE000, GeneralCategory::private_use_char},    {0x10FFFD, GeneralCategory::private_use_char},
      {0xD800, GeneralCategory::surrogate},           {U'-', GeneralCategory::dash_punctuation},
      {U'(', GeneralCategory::start_punctuation},     {U')', GeneralCategory::end_punctuation},
      {U'_', GeneralCategory::connector_punctuation}, {U'!', GeneralCategory::other_punctuation},
      {U'+', GeneralCategory::math_symbol},           {U'$', GeneralCategory::currency_symbol},
      {U'^', GeneralCategory::modifier_symbol},       {0x00A9, GeneralCategory::other_symbol},
      {0x00AB, GeneralCategory::initial_punctuation}, {0x00BB, GeneralCategory::final_punctuation},
      {0x0378, GeneralCategory::unassigned},          {0x10FFFF, GeneralCategory::unassigned},
      {0x110000, GeneralCategory::unassigned},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runtime::unicode::general_category(c.c), c.category) << std::hex << static_cast<unsigned>(c.c);
  }
}

// domain_to_ascii gives an empty optional for a disallowed domain. Each row compares the whole
// optional, so a failure must come back as nullopt and a success as the exact ASCII text.
TEST(Unicode, DomainToAscii) {
  struct Case {
    const char* domain;
    std::optional<std::string> ascii;
  };
  // The rows show the mapping: upper and lower case give the same label, and U+3002, U+FF0E and
  // U+FF61 separate labels like '.'. A lone U+3002 becomes '.'. A label with non-ASCII letters
  // becomes an xn-- label, while ASCII labels pass through unchanged.
  const Case cases[] = {
      {"bücher.example", "xn--bcher-kva.example"},
      {"BÜCHER.Example", "xn--bcher-kva.example"},
      {"한국.kr", "xn--3e0b707e.kr"},
      {"ü", "xn--tda"},
      {"a\u3002ü\uFF0Eb\uFF61c", "a.xn--tda.b.c"},
      {"ü..b.", "xn--tda..b."},              // empty labels are kept
      {"-ü-.de", "xn-----xka.de"},           // hyphens at the ends are allowed
      {"\u0627\u0628.com", "xn--mgbc.com"},  // a right-to-left label
      {"\xEF\xBF\xBD.com", std::nullopt},    // U+FFFD is disallowed
      {"\u3002", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(runtime::unicode::domain_to_ascii(c.domain), c.ascii) << c.domain;
}

}  // namespace
