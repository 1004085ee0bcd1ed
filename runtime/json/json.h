// JSON text from pages and the short descriptions of JSON values that argument
// errors quote ("integer `1`", "string \"a\"", "map", ...).
// parse() keeps the last value of a repeated key and reads "-0" as the
// floating-point minus zero; it never throws.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "runtime/support/expected.h"

namespace runtime::json {

Expected<nlohmann::json, std::string> parse(std::string_view text);

// The text of a value found: "null", "boolean `true`", "integer `-3`",
// "floating point `0.5`", "string \"...\"", "sequence" or "map".
std::string describe_value(const nlohmann::json& value);

// The shortest decimal form that reads back as the same double, always with a
// decimal point ("1.0", "-0.0"); magnitudes of 1e16 or more, or above zero and
// below 1e-5, in exponent form ("1e16", "1.5e-7").
std::string format_float(double value);

// The text in double quotes with escapes: \" \\ \t \r \n \0, and \u{hex} for
// other control, non-printable and grapheme-extending characters.
std::string quote_string(std::string_view text);

}  // namespace runtime::json
