/*
 * Looks up code points in the generated tables by binary search. c is in a set when an odd number
 * of boundaries are at or below it. Its category comes from the last run starting at or before c.
 */
#include "runtime/unicode/tables.h"

#include <algorithm>

namespace runtime::unicode::tables {

bool contains(std::span<const char32_t> set, char32_t c) {
  const auto above = std::upper_bound(set.begin(), set.end(), c);
  return (above - set.begin()) % 2 == 1;
}

GeneralCategory category_of(char32_t c) {
  if (c > 0x10FFFF) return GeneralCategory::unassigned;
  // Setting the low five bits places the key after any run that starts at c itself.
  const std::uint32_t key = (static_cast<std::uint32_t>(c) << 5) | 0x1F;
  const auto above = std::upper_bound(category_runs.begin(), category_runs.end(), key);
  if (above == category_runs.begin()) return GeneralCategory::unassigned;
  return static_cast<GeneralCategory>(*(above - 1) & 0x1F);
}

}  // namespace runtime::unicode::tables
