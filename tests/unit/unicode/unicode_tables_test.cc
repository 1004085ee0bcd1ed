// The committed tables that the Windows build answers from must say what ICU
// says, for every code point.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uvernum.h>

#include <string>

#include "runtime/unicode/tables.h"
#include "runtime/unicode/unicode.h"

namespace {

namespace tables = runtime::unicode::tables;

// The committed tables record which ICU and Unicode versions made them. Comparing these with the
// linked ICU's macros fails first when the library changes, before the per-code-point test floods
// the output.
TEST(UnicodeTables, MadeFromThisIcu) {
  EXPECT_EQ(std::string(tables::icu_version), U_ICU_VERSION)
      << "regenerate with `ninja update_unicode_tables`";
  EXPECT_EQ(std::string(tables::unicode_version), U_UNICODE_VERSION);
}

TEST(UnicodeTables, EqualIcuForEveryCodePoint) {
  int mismatches = 0;
  // Visits every code point from 0 to 0x10FFFF, and stops after ten mismatches so that a stale
  // table reports a handful of failures rather than thousands.
  for (char32_t c = 0; c <= 0x10FFFF && mismatches < 10; ++c) {
    const auto icu = static_cast<UChar32>(c);
    const bool id_start = u_hasBinaryProperty(icu, UCHAR_ID_START) != 0;
    const bool id_continue = u_hasBinaryProperty(icu, UCHAR_ID_CONTINUE) != 0;
    const bool grapheme_extend = u_hasBinaryProperty(icu, UCHAR_GRAPHEME_EXTEND) != 0;
    // The integer comparison below holds only if GeneralCategory is numbered like the values
    // u_charType returns.
    const int category = u_charType(icu);
    const bool same = tables::contains(tables::id_start, c) == id_start &&
                      tables::contains(tables::id_continue, c) == id_continue &&
                      tables::contains(tables::grapheme_extend, c) == grapheme_extend &&
                      static_cast<int>(tables::category_of(c)) == category;
    if (!same) {
      ++mismatches;
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " differs from ICU";
    }
  }
}

// Values past U+10FFFF, up to all bits set, must be in no set and must have the unassigned
// category.
TEST(UnicodeTables, BeyondTheCodeSpace) {
  for (char32_t c : {char32_t{0x110000}, char32_t{0x7FFFFFFF}, char32_t{0xFFFFFFFF}}) {
    EXPECT_FALSE(tables::contains(tables::id_start, c));
    EXPECT_FALSE(tables::contains(tables::id_continue, c));
    EXPECT_FALSE(tables::contains(tables::grapheme_extend, c));
    EXPECT_EQ(tables::category_of(c), runtime::unicode::GeneralCategory::unassigned);
  }
}

}  // namespace
