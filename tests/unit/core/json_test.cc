/*
 * Checks the JSON layer through its public functions. parse must reject malformed text and keep
 * the last value of a repeated key. describe_value and quote_string must give exact texts for
 * numbers, strings and containers. describe_text joins parsing and describing so each table case
 * is a pair of input text and expected output.
 */
#include "runtime/json/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using runtime::json::describe_value;
using runtime::json::parse;

// A failed parse yields "parse error: " followed by the parser's own message, so a parse failure
// shows up as a text mismatch rather than a crash.
std::string describe_text(const std::string& text) {
  auto value = parse(text);
  if (!value) return "parse error: " + value.error();
  return describe_value(*value);
}

// A repeated key leaves a single entry, so the object has two members, and that entry holds the
// value read last.
TEST(JsonParse, RepeatedKeyKeepsLastValue) {
  auto value = parse(R"({"loggedIn": true, "x": 1, "loggedIn": false})");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->size(), 2u);
  EXPECT_EQ((*value)["loggedIn"], false);
}

// A literal "-0" must stay a floating value with its sign bit set, while "0" is unsigned and "-1"
// is a signed integer, both at the top level and inside arrays.
TEST(JsonParse, MinusZeroIsFloatingPoint) {
  auto minus = parse("-0");
  ASSERT_TRUE(minus);
  EXPECT_TRUE(minus->is_number_float());
  EXPECT_TRUE(std::signbit(minus->get<double>()));
  auto plus = parse("0");
  ASSERT_TRUE(plus);
  EXPECT_TRUE(plus->is_number_unsigned());
  auto nested = parse(R"({"a": [-0, -1]})");
  ASSERT_TRUE(nested);
  EXPECT_TRUE((*nested)["a"][0].is_number_float());
  EXPECT_TRUE((*nested)["a"][1].is_number_integer());
}

TEST(JsonParse, MalformedTextIsAnError) {
  // Cases are empty input, an unclosed object, a trailing comma, a missing colon, a cut-off
  // literal, a lone high-surrogate escape and a number beyond the double range.
  for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "tru", "\"\\ud800\"", "1e400"}) {
    EXPECT_FALSE(parse(text)) << text;
  }
}

// One table row: the JSON text fed to parse and the exact description expected back.
struct DescribeCase {
  const char* json;
  const char* text;
};

class Describe : public testing::TestWithParam<DescribeCase> {};

TEST_P(Describe, TextOfTheValueFound) { EXPECT_EQ(describe_text(GetParam().json), GetParam().text); }

// Integers keep integer form across the whole 64-bit signed and unsigned range, and one step past
// either end becomes floating point. Floats print their shortest round-trip digits with ".0" added
// when integral. Exponent form starts at 1e16 and below 1e-5, so 1e15 prints in full but 1e16
// prints as "1e16", and 0.00001 stays plain while 0.000001 becomes "1e-6". Containers report only
// their kind.
INSTANTIATE_TEST_SUITE_P(
    Values, Describe,
    testing::Values(
        DescribeCase{"null", "null"}, DescribeCase{"true", "boolean `true`"},
        DescribeCase{"false", "boolean `false`"}, DescribeCase{"1", "integer `1`"},
        DescribeCase{"0", "integer `0`"}, DescribeCase{"-5", "integer `-5`"},
        DescribeCase{"18446744073709551615", "integer `18446744073709551615`"},
        DescribeCase{"-9223372036854775808", "integer `-9223372036854775808`"},
        DescribeCase{"18446744073709551616", "floating point `1.8446744073709552e19`"},
        DescribeCase{"-9223372036854775809", "floating point `-9.223372036854776e18`"},
        DescribeCase{"-0", "floating point `-0.0`"}, DescribeCase{"-0.0", "floating point `-0.0`"},
        DescribeCase{"0.0", "floating point `0.0`"}, DescribeCase{"1.0", "floating point `1.0`"},
        DescribeCase{"1e2", "floating point `100.0`"}, DescribeCase{"0.5", "floating point `0.5`"},
        DescribeCase{"-2.5", "floating point `-2.5`"}, DescribeCase{"0.1", "floating point `0.1`"},
        DescribeCase{"123.456", "floating point `123.456`"},
        DescribeCase{"1e15", "floating point `1000000000000000.0`"},
        DescribeCase{"9999999999999998.0", "floating point `9999999999999998.0`"},
        DescribeCase{"1e16", "floating point `1e16`"}, DescribeCase{"1.5e16", "floating point `1.5e16`"},
        DescribeCase{"-1.25e20", "floating point `-1.25e20`"},
        DescribeCase{"0.00001", "floating point `0.00001`"},
        DescribeCase{"0.000001", "floating point `1e-6`"}, DescribeCase{"1.5e-7", "floating point `1.5e-7`"},
        DescribeCase{"5e-324", "floating point `5e-324`"},
        DescribeCase{"1.7976931348623157e308", "floating point `1.7976931348623157e308`"},
        DescribeCase{"[]", "sequence"}, DescribeCase{"[1, 2]", "sequence"}, DescribeCase{"{}", "map"},
        DescribeCase{R"({"a": 1})", "map"}));

INSTANTIATE_TEST_SUITE_P(
    Strings, Describe,
    testing::Values(DescribeCase{R"("")", R"(string "")"}, DescribeCase{R"("abc")", R"(string "abc")"},
                    DescribeCase{R"("a\"b\\c")", R"(string "a\"b\\c")"},
                    DescribeCase{R"("it's")", R"(string "it's")"},
                    DescribeCase{R"("\t\r\n\u0000")", R"(string "\t\r\n\0")"},
                    DescribeCase{R"("\u0001\u001f\u007f")", R"(string "\u{1}\u{1f}\u{7f}")"},
                    DescribeCase{R"("a b")", R"(string "a b")"},
                    DescribeCase{R"("\u00a0\u3000")", R"(string "\u{a0}\u{3000}")"},
                    DescribeCase{R"("\u200b\u00ad\ufeff")", R"(string "\u{200b}\u{ad}\u{feff}")"},
                    DescribeCase{R"("\u2028\u2029")", R"(string "\u{2028}\u{2029}")"},
                    DescribeCase{R"("\ue000\u0378")", R"(string "\u{e000}\u{378}")"},
                    DescribeCase{R"("e\u0301")", R"(string "e\u{301}")"},
                    DescribeCase{R"("\u0301")", R"(string "\u{301}")"},
                    DescribeCase{"\"로그인 필요\"", "string \"로그인 필요\""},
                    DescribeCase{R"("\ud83d\ude00")", "string \"\xF0\x9F\x98\x80\""},
                    DescribeCase{R"("\u00e9\u00df")", "string \"\xC3\xA9\xC3\x9F\""}));

// The lone invalid byte is replaced by the three-byte UTF-8 replacement character, and the bytes
// around it are kept.
TEST(QuoteString, MalformedUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(runtime::json::quote_string("a\xFF"
                                        "b"),
            "\"a\xEF\xBF\xBD"
            "b\"");
}

}  // namespace
