/*
 * Compares two strings byte by byte after lowering ASCII letters only, so every other byte must
 * match exactly.
 */
#include "runtime/url/text.h"

namespace runtime::url::detail {

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace runtime::url::detail
