// Range tables of the Unicode properties the runtime uses, generated from ICU
// by make_unicode_tables (property_tables.cc) and looked up here. The Windows
// build answers the facade's property queries from them; a Linux test holds
// them equal to ICU for every code point.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/unicode/unicode.h"

namespace runtime::unicode::tables {

// A set of code points as sorted boundaries: a code point is in the set when
// an odd number of boundaries are at or below it.
extern const std::span<const char32_t> id_start;
extern const std::span<const char32_t> id_continue;
extern const std::span<const char32_t> grapheme_extend;
// Runs of one general category: (first code point << 5) | category, sorted.
extern const std::span<const std::uint32_t> category_runs;
// The ICU and Unicode versions the tables were made from.
extern const char icu_version[];
extern const char unicode_version[];

bool contains(std::span<const char32_t> set, char32_t c);
GeneralCategory category_of(char32_t c);

}  // namespace runtime::unicode::tables
