/*
 * Turns URL pattern text into parts and back. tokenize splits the text into typed tokens.
 * parse_pattern_string groups these into fixed-text, regexp and wildcard parts, passing literal
 * text through the caller's encoding callback. generate_regular_expression builds an anchored
 * regex with one capture group for each non-fixed part and reports their names, and
 * generate_pattern_string writes parts back as pattern text. Segment wildcards are stored without
 * their regex text, which is rebuilt from the options' delimiter each time it is needed.
 */
#include "runtime/url/pattern_parser.h"


#include <algorithm>
#include <unordered_set>

#include "runtime/unicode/unicode.h"
#include "runtime/url/text.h"

namespace runtime::url::detail {

namespace {

// A "*" token or an explicit "(.*)" becomes a kFullWildcard part with no stored value.
constexpr std::string_view kFullWildcard = ".*";

// index_ marks where the current token starts, and next_ is the byte after the code point just
// decoded into c_. add() records a token and moves index_ forward.
class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Expected<std::vector<Token>, std::string> run() {
    const size_t size = input_.size();
    // Each token advances index_ by at least one byte, so size + 1 slots hold every token plus the
    // end token.
    tokens_.reserve(size + 1);
    while (index_ < size) {
      seek_and_get_next(index_);
      if (c_ == '*') {
        add_default(TokenType::kAsterisk);
      } else if (c_ == '+' || c_ == '?') {
        add_default(TokenType::kOtherModifier);
      } else if (c_ == '\\') {
        // A backslash as the last byte has nothing to escape.
        if (index_ == size - 1) {
          if (!error(next_, index_)) return unexpected(error_);
          continue;
        }
        const size_t escaped = next_;
        get_next();
        // The escaped token's value is only the code point after the backslash.
        add(TokenType::kEscapedChar, next_, escaped, next_ - escaped);
      } else if (c_ == '{') {
        add_default(TokenType::kOpen);
      } else if (c_ == '}') {
        add_default(TokenType::kClose);
      } else if (c_ == ':') {
        // A name runs from after ':' for as long as code points are valid identifier characters,
        // so ":id/" gives a name token "id". A ':' with no name after it is an error.
        size_t pos = next_;
        const size_t start = pos;
        while (pos < size) {
          seek_and_get_next(pos);
          if (!is_valid_name_code_point(c_, pos == start)) break;
          pos = next_;
        }
        if (pos <= start) {
          if (!error(start, index_)) return unexpected(error_);
          continue;
        }
        add(TokenType::kName, pos, start, pos - start);
      } else if (c_ == '(') {
        // regexp() returns false only for a strict-mode error. In lenient mode it adds an
        // invalid-char token and returns true.
        if (!regexp()) return unexpected(error_);
      } else {
        add_default(TokenType::kChar);
      }
    }
    // The end token has an empty value and sits at the input's length.
    add(TokenType::kEnd, index_, index_, 0);
    return std::move(tokens_);
  }

 private:
  std::string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  size_t index_ = 0;
  size_t next_ = 0;
  char32_t c_ = 0;
  std::string error_;

  // Decodes the code point at next_ (the text is valid UTF-8) and moves past it.
  void get_next() {
    const auto b0 = static_cast<unsigned char>(input_[next_]);
    if (b0 < 0x80) {
      c_ = b0;
      ++next_;
      return;
    }
    // The lead byte gives the sequence length, and 0x7F >> length keeps its payload bits. For
    // example, 0xE2 has length 3 and mask 0x0F, which leaves 0x02.
    const size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
    char32_t c = b0 & (0x7Fu >> length);
    for (size_t k = 1; k < length && next_ + k < input_.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(input_[next_ + k]) & 0x3Fu);
    }
    c_ = c;
    // Clamped so that a truncated sequence cannot move past the end.
    next_ = std::min(next_ + length, input_.size());
  }
  void seek_and_get_next(size_t at) {
    next_ = at;
    get_next();
  }
  void add(TokenType type, size_t next_position, size_t value_position, size_t value_length) {
    tokens_.push_back(Token{type, index_, input_.substr(value_position, value_length)});
    index_ = next_position;
  }
  void add_default(TokenType type) { add(type, next_, index_, next_ - index_); }
  // A tokenizing error: fatal when strict, an invalid-char token otherwise.
  bool error(size_t next_position, size_t value_position) {
    if (policy_ == TokenizePolicy::kStrict) {
      error_ = "invalid pattern at position " + std::to_string(value_position);
      return false;
    }
    add(TokenType::kInvalidChar, next_position, value_position, next_position - value_position);
    return true;
  }

  // Scans a "(...)" group. Nested parentheses must open a non-capturing "(?", non-ASCII code
  // points and a leading '?' are rejected, and escapes are skipped in pairs. In lenient mode,
  // failed turns the '(' into an invalid-char token and tokenizing resumes just after it.
  bool regexp() {
    const size_t size = input_.size();
    size_t depth = 1;
    size_t pos = next_;
    const size_t start = pos;
    bool failed = false;
    while (pos < size) {
      seek_and_get_next(pos);
      if (c_ >= 0x80) {
        if (!error(start, index_)) return false;
        failed = true;
        break;
      }
      if (pos == start && c_ == '?') {
        if (!error(start, index_)) return false;
        failed = true;
        break;
      }
      if (c_ == '\\') {
        if (pos == size - 1) {
          if (!error(start, index_)) return false;
          failed = true;
          break;
        }
        get_next();
        if (c_ >= 0x80) {
          if (!error(start, index_)) return false;
          failed = true;
          break;
        }
        pos = next_;
        continue;
      }
      if (c_ == ')') {
        --depth;
        if (depth == 0) {
          pos = next_;
          break;
        }
      } else if (c_ == '(') {
        ++depth;
        if (pos == size - 1) {
          if (!error(start, index_)) return false;
          failed = true;
          break;
        }
        const size_t temporary = next_;
        get_next();
        if (c_ != '?') {
          if (!error(start, index_)) return false;
          failed = true;
          break;
        }
        // Restores next_ so that the '?' is scanned again as an ordinary character.
        next_ = temporary;
      }
      pos = next_;
    }
    if (failed) return true;
    // Unbalanced parentheses, as in "(a(?:b)", are an error.
    if (depth != 0) return error(start, index_);
    // pos is just past the closing ')', so the length leaves that character out: "(ab)" has start
    // 1 and pos 4, which gives the value "ab".
    const size_t length = pos - start - 1;
    // "()" is an error.
    if (length == 0) return error(start, index_);
    add(TokenType::kRegexp, pos, start, length);
    return true;
  }
};

// Lazily matches one or more characters other than the delimiter. The delimiter is escaped, so
// with "/" the result is "[^\/]+?".
std::string segment_wildcard_regexp(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

// Text form of a modifier, empty for kNone; both the regex writer and the pattern writer use it.
const char* modifier_string(PartModifier m) {
  switch (m) {
    case PartModifier::kZeroOrMore:
      return "*";
    case PartModifier::kOptional:
      return "?";
    case PartModifier::kOneOrMore:
      return "+";
    case PartModifier::kNone:
      break;
  }
  return "";
}

// Decodes at most four bytes, enough for one UTF-8 code point, and returns 0 for an empty string.
char32_t first_code_point(std::string_view s) {
  const std::u32string cps = decode_utf8(s.substr(0, std::min<size_t>(4, s.size())));
  return cps.empty() ? 0 : cps[0];
}

// Backs up over at most three continuation bytes to the lead byte of the last code point, then
// decodes from there.
char32_t last_code_point(std::string_view s) {
  size_t start = s.size();
  while (start > 0 && (static_cast<unsigned char>(s[start - 1]) & 0xC0) == 0x80 && s.size() - start < 3)
    --start;
  if (start > 0) --start;
  const std::u32string cps = decode_utf8(s.substr(start));
  return cps.empty() ? 0 : cps.back();
}

// pending_ collects consecutive fixed text until a group or the end flushes it as one kFixedText
// part. options_ is a reference, so the options must outlive the parser.
class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const PatternOptions& options, EncodingCallback callback)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(callback),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  Expected<std::vector<Part>, std::string> run() {
    while (index_ < tokens_.size()) {
      // Each pass tries a char, then a name, then a regexp or "*"; a char followed by a group is a
      // candidate prefix.
      const Token* char_token = try_consume(TokenType::kChar);
      const Token* name_token = try_consume(TokenType::kName);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token || regexp_or_wildcard) {
        std::string prefix = char_token ? std::string(char_token->value) : std::string();
        // Only a char equal to the options' prefix is kept as the group's prefix. With prefix "/",
        // "/:id" keeps "/" as its prefix, but in "-:id" the "-" joins the fixed text.
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_ += prefix;
          prefix.clear();
        }
        if (!flush_pending()) return unexpected(error_);
        const Token* modifier = try_consume_modifier();
        if (!add_part(prefix, name_token, regexp_or_wildcard, "", modifier)) return unexpected(error_);
        continue;
      }
      // Otherwise a plain or escaped char is literal text.
      const Token* fixed = char_token ? char_token : try_consume(TokenType::kEscapedChar);
      if (fixed) {
        pending_ += fixed->value;
        continue;
      }
      // In a "{...}" group, text before the name or regexp is the prefix and text after it is the
      // suffix; either may be empty.
      if (try_consume(TokenType::kOpen)) {
        std::string prefix = consume_text();
        name_token = try_consume(TokenType::kName);
        regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        std::string suffix = consume_text();
        if (!try_consume(TokenType::kClose))
          return unexpected(std::string("invalid pattern: expected \"}\""));
        const Token* modifier = try_consume_modifier();
        if (!add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier)) return unexpected(error_);
        continue;
      }
      if (!flush_pending()) return unexpected(error_);
      // Anything else must be the end token, so a stray "?" or "}" fails here.
      if (!try_consume(TokenType::kEnd)) return unexpected(std::string("invalid pattern: unexpected token"));
    }
    return std::move(parts_);
  }

 private:
  std::vector<Token> tokens_;
  const PatternOptions& options_;
  EncodingCallback encode_;
  std::string segment_wildcard_;
  std::vector<Part> parts_;
  // Left empty while parts are few; is_duplicate_name fills it once 16 parts exist.
  std::unordered_set<std::string> names_;
  std::string pending_;
  size_t index_ = 0;
  size_t next_numeric_name_ = 0;
  std::string error_;

  // Few parts are searched; many go through a set, so that a long pattern
  // stays linear.
  bool is_duplicate_name(const std::string& name) {
    if (names_.empty() && parts_.size() < 16) {
      for (const Part& part : parts_) {
        if (part.type != PartType::kFixedText && part.name == name) return true;
      }
      return false;
    }
    // On first use the set is seeded with every name seen so far.
    if (names_.empty()) {
      for (const Part& part : parts_) {
        if (part.type != PartType::kFixedText) names_.insert(part.name);
      }
    }
    return !names_.insert(name).second;
  }

  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  const Token* try_consume_modifier() {
    const Token* token = try_consume(TokenType::kOtherModifier);
    return token ? token : try_consume(TokenType::kAsterisk);
  }
  // A "*" counts as a wildcard only when no name precedes it. After a name it is left to be read
  // as a modifier, so ":id*" is a name repeated zero or more times.
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::kRegexp);
    if (!name_token && !token) token = try_consume(TokenType::kAsterisk);
    return token;
  }
  // Gathers plain and escaped chars up to the next token of another type.
  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* token = try_consume(TokenType::kChar);
      if (!token) token = try_consume(TokenType::kEscapedChar);
      if (!token) return result;
      result += token->value;
    }
  }
  bool encode(const std::string& value, std::string& out) {
    auto encoded = encode_(value);
    // The callback's error message becomes the parser's error.
    if (!encoded) {
      error_ = encoded.error();
      return false;
    }
    out = std::move(*encoded);
    return true;
  }
  bool flush_pending() {
    if (pending_.empty()) return true;
    Part part;
    if (!encode(pending_, part.value)) return false;
    pending_.clear();
    parts_.push_back(std::move(part));
    return true;
  }

  // A group with neither name nor regexp and no modifier is plain text, so "{abc}" merges into
  // pending text. With a modifier, "{abc}?" becomes its own optional kFixedText part, and "{}?"
  // adds nothing.
  bool add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard,
                const std::string& suffix, const Token* modifier_token) {
    PartModifier modifier = PartModifier::kNone;
    if (modifier_token) {
      if (modifier_token->value == "?") {
        modifier = PartModifier::kOptional;
      } else if (modifier_token->value == "*") {
        modifier = PartModifier::kZeroOrMore;
      } else if (modifier_token->value == "+") {
        modifier = PartModifier::kOneOrMore;
      }
    }
    if (!name_token && !regexp_or_wildcard && modifier == PartModifier::kNone) {
      pending_ += prefix;
      return true;
    }
    if (!flush_pending()) return false;
    if (!name_token && !regexp_or_wildcard) {
      if (prefix.empty()) return true;
      Part part;
      if (!encode(prefix, part.value)) return false;
      part.modifier = modifier;
      parts_.push_back(std::move(part));
      return true;
    }
    std::string regexp_value;
    // A name without a regexp matches one segment.
    if (!regexp_or_wildcard) {
      regexp_value = segment_wildcard_;
    } else if (regexp_or_wildcard->type == TokenType::kAsterisk) {
      regexp_value = kFullWildcard;
    } else {
      regexp_value = regexp_or_wildcard->value;
    }
    Part part;
    part.type = PartType::kRegexp;
    // A regexp equal to the segment or full wildcard text is stored as that wildcard type, so
    // ":id([^\/]+?)" gives the same part as ":id".
    if (regexp_value == segment_wildcard_) {
      part.type = PartType::kSegmentWildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcard) {
      part.type = PartType::kFullWildcard;
      regexp_value.clear();
    }
    if (name_token) {
      part.name = name_token->value;
    } else {
      // Unnamed groups get numbers in order (0, 1, 2), which generate_pattern_string tells apart
      // from real names by their leading digit.
      part.name = std::to_string(next_numeric_name_++);
    }
    if (is_duplicate_name(part.name)) {
      error_ = "invalid pattern: duplicate group name \"" + part.name + "\"";
      return false;
    }
    // The prefix and suffix go through the callback; the regexp text does not.
    if (!encode(prefix, part.prefix) || !encode(suffix, part.suffix)) return false;
    part.value = std::move(regexp_value);
    part.modifier = modifier;
    parts_.push_back(std::move(part));
    return true;
  }
};

}  // namespace

bool is_valid_name_code_point(char32_t c, bool first) {
  // '$', '_' and ID_Start may begin a name. Later code points may also be ZWNJ, ZWJ or
  // ID_Continue.
  if (first) return c == '$' || c == '_' || runtime::unicode::is_id_start(c);
  return c == '$' || c == 0x200C || c == 0x200D ||
         runtime::unicode::is_id_continue(c);
}

Expected<std::vector<Token>, std::string> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

Expected<std::vector<Part>, std::string> parse_pattern_string(std::string_view input,
                                                              const PatternOptions& options,
                                                              EncodingCallback encode) {
  // Parsing always tokenizes strictly, so any tokenizer error ends it.
  auto tokens = tokenize(input, TokenizePolicy::kStrict);
  if (!tokens) return unexpected(tokens.error());
  return PatternParser(std::move(*tokens), options, encode).run();
}

std::string escape_regexp_string(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    // Escapes regex syntax byte by byte; bytes of multibyte code points are never in the set and
    // pass through unchanged.
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string escape_pattern_string(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    // Escapes the characters the tokenizer treats as pattern syntax.
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// names receives one entry for each non-fixed part, in order, matching the capture groups; it must
// not be null when such a part exists.
std::string generate_regular_expression(const std::vector<Part>& parts, const PatternOptions& options,
                                        std::vector<std::string>* names) {
  std::string result = "^";
  for (const Part& part : parts) {
    if (part.type == PartType::kFixedText) {
      if (part.modifier == PartModifier::kNone) {
        result += escape_regexp_string(part.value);
      } else {
        result += "(?:" + escape_regexp_string(part.value) + ")" + modifier_string(part.modifier);
      }
      continue;
    }
    names->push_back(part.name);
    std::string regexp_value = part.value;
    if (part.type == PartType::kSegmentWildcard) {
      regexp_value = segment_wildcard_regexp(options);
    } else if (part.type == PartType::kFullWildcard) {
      regexp_value = kFullWildcard;
    }
    const bool single = part.modifier == PartModifier::kNone || part.modifier == PartModifier::kOptional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        result += "(" + regexp_value + ")" + modifier_string(part.modifier);
      } else {
        result += "((?:" + regexp_value + ")" + modifier_string(part.modifier) + ")";
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")" + modifier_string(part.modifier);
      continue;
    }
    // A repeated group with a prefix or suffix captures all repetitions at once, joined by suffix
    // then prefix. With prefix "/", a segment wildcard and "+", the output is
    // "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))".
    result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix + "(?:" + regexp_value +
              "))*)" + suffix + ")";
    // "*" makes the whole group optional, while "+" leaves it required.
    if (part.modifier == PartModifier::kZeroOrMore) result += "?";
  }
  result += "$";
  return result;
}

// Writes parts back as pattern text and adds braces only where the text would otherwise read back
// differently.
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::kFixedText) {
      if (part.modifier == PartModifier::kNone) {
        result += escape_pattern_string(part.value);
      } else {
        result += '{';
        result += escape_pattern_string(part.value);
        result += '}';
        result += modifier_string(part.modifier);
      }
      continue;
    }
    // Numeric names were generated, so they are not written out.
    const bool custom_name = !is_ascii_digit(static_cast<unsigned char>(part.name[0]));
    // A suffix, or a prefix other than the options' prefix, can only be written inside braces.
    bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // A bare ":name" needs braces when the next part could extend the name or is an unnamed group.
    // For example, ":a" followed by fixed "b" would read back as ":ab", so it is written "{:a}b".
    if (!needs_grouping && custom_name && part.type == PartType::kSegmentWildcard &&
        part.modifier == PartModifier::kNone && next && next->prefix.empty() && next->suffix.empty()) {
      if (next->type == PartType::kFixedText) {
        needs_grouping =
            !next->value.empty() && is_valid_name_code_point(first_code_point(next->value), false);
      } else {
        needs_grouping = is_ascii_digit(static_cast<unsigned char>(next->name[0]));
      }
    }
    // When the previous fixed text ends with the prefix character, the group is braced so that
    // character is not read back as this group's prefix.
    if (!needs_grouping && part.prefix.empty() && previous && previous->type == PartType::kFixedText &&
        !previous->value.empty() && !options.prefix.empty() &&
        last_code_point(previous->value) == first_code_point(options.prefix)) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::kRegexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::kSegmentWildcard && !custom_name) {
      result += '(';
      result += segment_wildcard_regexp(options);
      result += ')';
    } else if (part.type == PartType::kFullWildcard) {
      // An unnamed full wildcard is written as "*" only where it cannot be read as a modifier of
      // the previous part; otherwise it is written as "(.*)".
      if (!custom_name &&
          (!previous || previous->type == PartType::kFixedText || previous->modifier != PartModifier::kNone ||
           needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(.*)";
      }
    }
    // A suffix that starts with a name character after a named segment wildcard gets a backslash
    // so it does not join the name, as in "{:a\b}".
    if (part.type == PartType::kSegmentWildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_string(part.modifier);
  }
  return result;
}

}  // namespace runtime::url::detail
