/*
 * Compiles shell-style label patterns (`*`, `?`, and `[...]` sets with `!` or `^` negation and
 * ranges) into a token list, then matches labels against it one code point at a time. compile
 * merges runs of plain bytes into literal tokens and folds consecutive stars into one. It clears
 * literal_only_ whenever a wildcard appears; otherwise matches just compares the label with text_.
 * matching moves forward through the tokens and, on a mismatch, backtracks only to the most recent
 * star, which then takes one more code point.
 */
#include "runtime/url/glob.h"

#include "runtime/url/text.h"

namespace runtime::url {

namespace {

// Decodes the code point at pos (U+FFFD for an ill-formed byte) and its length.
char32_t code_point_at(std::string_view s, size_t pos, size_t* length) {
  // ASCII and ill-formed input both have length 1, so a bad byte is skipped one at a time.
  const auto b0 = static_cast<unsigned char>(s[pos]);
  *length = 1;
  if (b0 < 0x80) return b0;
  // The length comes from the lead byte; a stray continuation byte gives n == 1 and U+FFFD, as
  // does a sequence cut off at the end.
  size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
  if (n == 1 || pos + n > s.size()) return 0xFFFD;
  const std::u32string decoded = detail::decode_utf8(s.substr(pos, n));
  // decode_utf8 does the validation; anything other than one valid code point counts as
  // ill-formed.
  if (decoded.size() != 1 || decoded[0] == 0xFFFD) return 0xFFFD;
  *length = n;
  return decoded[0];
}

// True when c lies in any range, inverted for a negated class.
bool class_matches(const GlobToken& token, char32_t c) {
  bool in = false;
  for (const auto& [lo, hi] : token.ranges) in = in || (c >= lo && c <= hi);
  return in != token.negated;
}

}  // namespace

Expected<Glob, std::string> Glob::compile(std::string_view pattern) {
  Glob glob;
  glob.text_ = std::string(pattern);
  // Returns the trailing literal token, adding one first if the last token is of another kind, so
  // adjacent plain characters share a token.
  auto literal = [&glob]() -> std::string& {
    if (glob.tokens_.empty() || glob.tokens_.back().kind != GlobToken::Kind::kLiteral) {
      glob.tokens_.push_back(GlobToken{});
    }
    return glob.tokens_.back().literal;
  };
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '*') {
      glob.literal_only_ = false;
      // Consecutive stars match what one star matches.
      if (glob.tokens_.empty() || glob.tokens_.back().kind != GlobToken::Kind::kAnyString) {
        glob.tokens_.push_back(GlobToken{GlobToken::Kind::kAnyString, {}, false, {}});
      }
      ++i;
    } else if (c == '?') {
      glob.literal_only_ = false;
      glob.tokens_.push_back(GlobToken{GlobToken::Kind::kAnyChar, {}, false, {}});
      ++i;
    } else if (c == '[') {
      glob.literal_only_ = false;
      GlobToken token{GlobToken::Kind::kClass, {}, false, {}};
      size_t j = i + 1;
      if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) {
        token.negated = true;
        ++j;
      }
      bool first = true;
      bool closed = false;
      while (j < pattern.size()) {
        // A "]" directly after "[" or "[!" is a member, so "[]a]" matches "]" or "a".
        if (pattern[j] == ']' && !first) {
          closed = true;
          ++j;
          break;
        }
        first = false;
        size_t length = 0;
        const char32_t lo = code_point_at(pattern, j, &length);
        j += length;
        char32_t hi = lo;
        // "-" forms a range unless "]" follows, so "[a-]" holds "a" and "-".
        if (j + 1 < pattern.size() && pattern[j] == '-' && pattern[j + 1] != ']') {
          hi = code_point_at(pattern, j + 1, &length);
          j += 1 + length;
          if (hi < lo) return unexpected("invalid range in label pattern \"" + glob.text_ + "\"");
        }
        token.ranges.emplace_back(lo, hi);
      }
      if (!closed) return unexpected("unclosed \"[\" in label pattern \"" + glob.text_ + "\"");
      glob.tokens_.push_back(std::move(token));
      i = j;
    } else {
      // Bytes are copied as they are, so a non-ASCII literal is compared byte for byte.
      literal() += c;
      ++i;
    }
  }
  return glob;
}

bool Glob::matches(std::string_view label) const {
  if (literal_only_) return label == text_;
  const size_t n = tokens_.size();
  size_t ti = 0, pos = 0;
  // star_ti == n means no star has been seen yet; star_pos is where that star's match currently
  // ends.
  size_t star_ti = n, star_pos = 0;
  while (true) {
    if (ti < n) {
      const GlobToken& token = tokens_[ti];
      size_t length = 0;
      switch (token.kind) {
        case GlobToken::Kind::kAnyString:
          // A star first matches nothing; later mismatches widen it.
          star_ti = ti;
          star_pos = pos;
          ++ti;
          continue;
        case GlobToken::Kind::kLiteral:
          if (label.substr(pos).starts_with(token.literal)) {
            pos += token.literal.size();
            ++ti;
            continue;
          }
          break;
        case GlobToken::Kind::kAnyChar:
          if (pos < label.size()) {
            code_point_at(label, pos, &length);
            pos += length;
            ++ti;
            continue;
          }
          break;
        case GlobToken::Kind::kClass:
          if (pos < label.size() && class_matches(token, code_point_at(label, pos, &length))) {
            pos += length;
            ++ti;
            continue;
          }
          break;
      }
    } else if (pos == label.size()) {
      return true;
    }
    // Mismatch: let the last star take one more code point, if it can.
    if (star_ti == n || star_pos >= label.size()) return false;
    size_t length = 0;
    code_point_at(label, star_pos, &length);
    star_pos += length;
    pos = star_pos;
    ti = star_ti + 1;
  }
}

const std::string& Glob::text() const { return text_; }

}  // namespace runtime::url
