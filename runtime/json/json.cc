/*
 * Parses page JSON into nlohmann values through a SAX builder, and renders values as the short
 * descriptions that argument errors quote. parse feeds the text to the builder, which keeps a
 * stack of open containers. Each finished value goes into the innermost container or becomes the
 * root. Parse errors come back as the parser's message, and other exceptions are caught.
 * describe_value uses format_float for numbers, and quote_string with needs_hex_escape for
 * strings.
 */
#include "runtime/json/json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "runtime/support/utf8.h"
#include "runtime/unicode/unicode.h"

namespace runtime::json {

namespace {

using support::append_utf8;
using support::next_code_point;

using nlohmann::json;

// Builds the value with its own stack so that a repeated key simply
// overwrites, and so that the sign of "-0" survives: the lexer reports a
// negative integer zero only for "-0" (a plain 0 comes as unsigned).
class DomBuilder : public nlohmann::json_sax<json> {
 public:
  bool null() override { return put(json(nullptr)); }
  bool boolean(bool value) override { return put(json(value)); }
  bool number_integer(number_integer_t value) override {
    // The zero becomes a floating-point value, so describe_value gives "floating point `-0.0`" for
    // "-0".
    if (value == 0) return put(json(-0.0));
    return put(json(value));
  }
  bool number_unsigned(number_unsigned_t value) override { return put(json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return put(json(value)); }
  bool string(string_t& value) override { return put(json(std::move(value))); }
  bool binary(binary_t& value) override { return put(json::binary(std::move(value))); }

  bool start_object(std::size_t) override {
    open_.push_back(Open{json::object(), {}});
    return true;
  }
  bool key(string_t& value) override {
    // The key waits on the innermost open object until put stores the next value under it.
    open_.back().key = std::move(value);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    open_.push_back(Open{json::array(), {}});
    return true;
  }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    error_ = error.what();
    // Returning false stops the parse, so sax_parse returns false with this message kept.
    return false;
  }

  json take() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  struct Open {
    json value;
    std::string key;
  };

  bool put(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
    } else if (open_.back().value.is_object()) {
      // operator[] replaces an existing entry, so in {"a":1,"a":2} the key keeps 2.
      open_.back().value[open_.back().key] = std::move(value);
    } else {
      open_.back().value.push_back(std::move(value));
    }
    return true;
  }

  bool close() {
    // Pops the finished container into its parent or the root. In [1,{"a":2}] the object closes
    // into the array, then the array becomes the root.
    json done = std::move(open_.back().value);
    open_.pop_back();
    return put(std::move(done));
  }

  std::vector<Open> open_;
  json root_;
  std::string error_;
};

bool needs_hex_escape(char32_t cp) {
  using runtime::unicode::GeneralCategory;
  // Combining marks such as U+0301 are escaped.
  if (runtime::unicode::is_grapheme_extend(cp)) return true;
  switch (runtime::unicode::general_category(cp)) {
    case GeneralCategory::control_char:
    case GeneralCategory::format_char:
    case GeneralCategory::surrogate:
    case GeneralCategory::private_use_char:
    case GeneralCategory::unassigned:
    case GeneralCategory::line_separator:
    case GeneralCategory::paragraph_separator:
      return true;
    case GeneralCategory::space_separator:
      // Every space separator but the plain space is escaped, the no-break space U+00A0 among
      // them.
      return cp != U' ';
    default:
      return false;
  }
}

}  // namespace

Expected<nlohmann::json, std::string> parse(std::string_view text) {
  try {
    DomBuilder builder;
    if (!json::sax_parse(text, &builder)) return unexpected(builder.error());
    return builder.take();
  } catch (const std::exception& error) {
    return unexpected(std::string(error.what()));
  }
}

std::string format_float(double value) {
  // Zero keeps its sign, and NaN and the infinities get fixed words before to_chars runs.
  if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // Shortest round-trip digits and the decimal exponent, from d.ddde±x.
  std::array<char, 64> buffer{};
  // Scientific to_chars without a precision gives the shortest round-trip digits, for example
  // "1.2345e+02" for 123.45.
  auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  (void)ec;
  const std::string_view sci(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  const bool negative = !mantissa.empty() && mantissa.front() == '-';
  if (negative) mantissa.remove_prefix(1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exp_text = sci.substr(e + 1);
  // from_chars rejects a leading plus, so the plus is dropped. A minus is read as part of the
  // number.
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

  std::string out = negative ? "-" : "";
  const double magnitude = std::fabs(value);
  // From 1e16 up, or below 1e-5, the digits go in exponent form: 1.5e-7 gives "1.5e-7" and 1e16
  // gives "1e16".
  if (magnitude >= 1e16 || magnitude < 1e-5) {
    out += digits.front();
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "e" + std::to_string(exponent);
    return out;
  }
  if (exponent >= 0) {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    // 123.45 gives digits "12345" and exponent 2, so three whole digits make "123.45". 1e15 pads
    // its one digit with 15 zeros and adds ".0".
    if (digits.size() <= whole) {
      out += digits + std::string(whole - digits.size(), '0') + ".0";
    } else {
      out += digits.substr(0, whole) + "." + digits.substr(whole);
    }
  } else {
    // 0.001 gives digit "1" and exponent -3, so two zeros follow the point: "0.001".
    out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return out;
}

std::string quote_string(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    // Advances i past the code point. The continue statements in the switch move on to the next
    // code point.
    const char32_t cp = next_code_point(text, i);
    switch (cp) {
      case U'"':
        out += "\\\"";
        continue;
      case U'\\':
        out += "\\\\";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    if (needs_hex_escape(cp)) {
      std::array<char, 8> hex{};
      auto [end, ec] = std::to_chars(hex.data(), hex.data() + hex.size(), static_cast<std::uint32_t>(cp), 16);
      (void)ec;
      out += "\\u{" + std::string(hex.data(), end) + "}";
    } else {
      append_utf8(out, cp);
    }
  }
  out += '"';
  return out;
}

std::string describe_value(const nlohmann::json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float:
      return "floating point `" + format_float(value.get<double>()) + "`";
    case json::value_t::string:
      return "string " + quote_string(value.get_ref<const std::string&>());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    case json::value_t::binary:
      return "byte array";
    case json::value_t::discarded:
      break;
  }
  // Discarded values fall through to this text.
  return "unit value";
}

}  // namespace runtime::json
