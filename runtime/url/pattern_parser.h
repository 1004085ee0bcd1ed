// URL Pattern strings: the tokenizer, the pattern parser that turns one
// component's pattern into parts, and the regular expression and pattern
// string generated from the parts. Internal to the URL layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/support/expected.h"

namespace runtime::url::detail {

enum class TokenType : uint8_t {
  kOpen,
  kClose,
  kRegexp,
  kName,
  kChar,
  kEscapedChar,
  kOtherModifier,
  kAsterisk,
  kEnd,
  kInvalidChar,
};

// Positions are byte offsets into the tokenized text, and values view it: the
// text must outlive its tokens.
struct Token {
  TokenType type;
  size_t index;
  std::string_view value;
};

enum class TokenizePolicy : uint8_t { kStrict, kLenient };

// The input must be valid UTF-8.
Expected<std::vector<Token>, std::string> tokenize(std::string_view input, TokenizePolicy policy);

enum class PartType : uint8_t { kFixedText, kRegexp, kSegmentWildcard, kFullWildcard };
enum class PartModifier : uint8_t { kNone, kOptional, kZeroOrMore, kOneOrMore };

struct Part {
  PartType type = PartType::kFixedText;
  std::string value;
  PartModifier modifier = PartModifier::kNone;
  std::string name;
  std::string prefix;
  std::string suffix;
};

struct PatternOptions {
  std::string delimiter;  // "" or one code point
  std::string prefix;     // "" or one code point
  bool ignore_case = false;
};

using EncodingCallback = Expected<std::string, std::string> (*)(std::string_view);

Expected<std::vector<Part>, std::string> parse_pattern_string(std::string_view input,
                                                              const PatternOptions& options,
                                                              EncodingCallback encode);

// The regular expression (ECMAScript syntax) of a part list, and its group names.
std::string generate_regular_expression(const std::vector<Part>& parts, const PatternOptions& options,
                                        std::vector<std::string>* names);
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

std::string escape_regexp_string(std::string_view input);
std::string escape_pattern_string(std::string_view input);
bool is_valid_name_code_point(char32_t c, bool first);

}  // namespace runtime::url::detail
