// The facade on Windows: properties from the generated tables, IDNA from the
// system.
#include "runtime/unicode/tables.h"
#include "runtime/unicode/unicode.h"
#include "runtime/win32/idna.h"

namespace runtime::unicode {

bool is_id_start(char32_t c) { return tables::contains(tables::id_start, c); }
bool is_id_continue(char32_t c) { return tables::contains(tables::id_continue, c); }
bool is_grapheme_extend(char32_t c) { return tables::contains(tables::grapheme_extend, c); }
GeneralCategory general_category(char32_t c) { return tables::category_of(c); }

std::optional<std::string> domain_to_ascii(std::string_view utf8) { return win32::idn_to_ascii(utf8); }

}  // namespace runtime::unicode
