/*
 * Checks an ECMAScript pattern and rewrites it into PCRE2 syntax, then compiles and runs the
 * result on UTF-8 text. Translator works in two passes over the decoded code points: scan_groups
 * first counts capture groups and maps their names, then a recursive descent through disjunction,
 * alternative and term writes the PCRE2 text, renaming every capture group to "e<n>" so back
 * references can point ahead. The s and m modifiers are kept as translator state and written into
 * how ".", "^" and "$" are emitted; class members are gathered in a ClassUnion and emitted as
 * alternations and lookaheads. Regex::compile maps each "e<n>" group to its PCRE2 number, and exec
 * matches using a per-thread context that holds resource limits and a callout which rejects empty
 * iterations.
 */
#include "runtime/url/es_regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "runtime/unicode/unicode.h"
#include "runtime/url/text.h"

namespace runtime::url::detail {

namespace {

// Bounds recursion: disjunction and character_class each raise depth_ on entry and fail once it
// goes past this.
constexpr int kMaxNesting = 200;
// Largest quantifier bound that is accepted; parsed numbers are clamped one above it, so they
// cannot overflow and still fail the check.
constexpr unsigned long kMaxRepeat = 65535;

// ECMAScript's \s: WhiteSpace and LineTerminator.
constexpr const char* kSpaceItems =
    "\\x{9}-\\x{d}\\x{20}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}"
    "\\x{feff}";
// Used by multiline "^" and "$" and by "." when dotall is off.
constexpr const char* kLineTerminators = "\\x{a}\\x{d}\\x{2028}\\x{2029}";

// Writes a code point as a PCRE2 "\x{...}" item, e.g. U+2028 gives "\x{2028}"; the form works both
// inside and outside brackets.
std::string hex_item(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%x}", static_cast<unsigned>(c));
  return buf;
}

// A lone surrogate cannot occur in a valid UTF-8 subject, so literal and add_range drop or
// neutralise these values.
bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The characters an identity escape may name anywhere in the pattern.
bool is_syntax_character(char32_t c) {
  return c < 0x80 && std::string_view("^$\\.*+?()[]{}|").find(static_cast<char>(c)) != std::string_view::npos;
}

// Group names start with "$", "_" or an ID_Start character.
bool is_id_start(char32_t c) {
  return c == '$' || c == '_' || runtime::unicode::is_id_start(c);
}

// Later characters of a group name also allow ZWNJ and ZWJ.
bool is_id_continue(char32_t c) {
  return c == '$' || c == 0x200C || c == 0x200D ||
         runtime::unicode::is_id_continue(c);
}

// A union of class members that matches one element: bracket items, other
// single-element expressions, and strings.
struct ClassUnion {
  // Text placed inside a single bracket expression, e.g. "\x{61}-\x{7a}\d".
  std::string items;
  // Complete PCRE2 expressions that cannot sit inside brackets, such as nested classes or the
  // "[^...]" that \S produces.
  std::vector<std::string> alternatives;
  // Strings from \q{...}; one-character strings go into items instead.
  std::vector<std::u32string> strings;  // of length other than one
  bool only_items() const { return alternatives.empty() && strings.empty(); }
};

// Keeps ASCII letters and digits as they are and writes any other ASCII as "\x{..}", so a PCRE2
// metacharacter such as "." loses its meaning. Non-ASCII is written as UTF-8. A surrogate becomes
// "(?!)", which never matches.
std::string literal(char32_t c) {
  if (is_surrogate(c)) return "(?!)";
  if (c < 0x80 && is_ascii_alphanumeric(c)) return std::string(1, static_cast<char>(c));
  if (c < 0x80) return hex_item(c);
  std::string out;
  append_utf8(out, c);
  return out;
}

// Translates one pattern; run is called once per instance because the cursor, depth and counters
// are not reset.
class Translator {
 public:
  explicit Translator(std::u32string pattern) : s_(std::move(pattern)) {}

  // Groups are scanned before translation so that "\2" or "\k<x>" may appear before the group it
  // names. At top level alternative stops only at ")" or the end and disjunction consumes every
  // "|", so leftover input begins with an unmatched ")".
  Expected<std::string, std::string> run() {
    if (!scan_groups()) return unexpected(error_);
    std::string out;
    if (!disjunction(out)) return unexpected(error_);
    if (i_ < s_.size()) return unexpected(fail(s_[i_] == ')' ? "unmatched \")\"" : "unexpected character"));
    return out;
  }

 private:
  // Pattern as code points, so every index counts a whole character.
  std::u32string s_;
  // Cursor into s_ used by every parsing method.
  size_t i_ = 0;
  // Current nesting of groups and classes, compared against kMaxNesting.
  int depth_ = 0;
  // Total capture groups found by scan_groups; a numeric back reference must not exceed it.
  size_t group_count_ = 0;
  // Group name to its ECMAScript group number, filled by scan_groups.
  std::map<std::u32string, size_t> names_;
  // First error message; later ones are dropped.
  std::string error_;
  // Current s and m modifier state; group saves and restores both around its contents.
  bool dotall_ = false;
  bool multiline_ = false;
  size_t es_index_ = 0;  // capture groups translated so far
  // Counter for unique marker group names "m1", "m2", ... used by term.
  size_t markers_ = 0;

  // Returns char32_t(-1) past the end, a value no test in the parser matches.
  char32_t peek(size_t ahead = 0) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : char32_t(-1); }
  bool at_end() const { return i_ >= s_.size(); }
  bool eat(char32_t c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }
  // Only the first message is kept, so an outer failure does not hide the inner cause.
  std::string fail(std::string message) {
    if (error_.empty()) error_ = "invalid regular expression: " + message;
    return error_;
  }
  // Lets bool parsers record a message and fail in one statement.
  bool error(std::string message) {
    fail(std::move(message));
    return false;
  }

  // Counts the capture groups and records their names before translating,
  // since a back reference may come before its group.
  bool scan_groups() {
    // Escapes and classes are skipped so that "\(" and "[(]" do not count as groups.
    for (size_t k = 0; k < s_.size(); ++k) {
      const char32_t c = s_[k];
      if (c == '\\') {
        ++k;
      } else if (c == '[') {
        // Classes can nest, so "]" closes the class only when the depth returns to zero.
        int class_depth = 1;
        for (++k; k < s_.size() && class_depth > 0; ++k) {
          if (s_[k] == '\\') {
            ++k;
          } else if (s_[k] == '[') {
            ++class_depth;
          } else if (s_[k] == ']') {
            --class_depth;
          }
        }
        // The inner loop has already stepped past "]"; this undoes the outer loop's increment.
        --k;
      } else if (c == '(') {
        // After "(?", only "(?<name>" captures; "(?<=", "(?<!" and the other "(?" forms do not.
        if (k + 1 < s_.size() && s_[k + 1] == '?') {
          if (k + 2 < s_.size() && s_[k + 2] == '<' && k + 3 < s_.size() && s_[k + 3] != '=' &&
              s_[k + 3] != '!') {
            size_t pos = k + 3;
            std::u32string name;
            if (!group_name(pos, name)) return false;
            ++group_count_;
            // Numbers follow the order of "(", which is the same order in which group() advances
            // es_index_, so names and numbers agree.
            if (!names_.emplace(name, group_count_).second) return error("duplicate group name");
          }
        } else {
          ++group_count_;
        }
      }
    }
    return true;
  }

  // Reads "name>" at pos (after the "<"), escapes included.
  bool group_name(size_t& pos, std::u32string& name) {
    // Uses its own cursor pos so scan_groups can call it without moving i_; on success pos lies
    // just past ">".
    while (true) {
      if (pos >= s_.size()) return error("unterminated group name");
      char32_t c = s_[pos];
      if (c == '>') {
        ++pos;
        break;
      }
      if (c == '\\') {
        // unicode_escape reads at i_, so i_ is pointed at the escape for a moment and then
        // restored.
        const size_t saved = i_;
        i_ = pos + 1;
        if (!eat('u')) return error("invalid group name");
        auto value = unicode_escape();
        if (!value) return false;
        c = *value;
        pos = i_;
        i_ = saved;
      } else {
        ++pos;
      }
      if (!(name.empty() ? is_id_start(c) : is_id_continue(c))) return error("invalid group name");
      name.push_back(c);
    }
    if (name.empty()) return error("empty group name");
    return true;
  }

  // After "\u": XXXX (with a following low surrogate escape joined), or {X...}.
  std::optional<char32_t> unicode_escape() {
    // Braced form: any number of hex digits. It stops as soon as the value passes 0x10FFFF, which
    // also keeps the multiplication from overflowing.
    if (eat('{')) {
      char32_t value = 0;
      size_t digits = 0;
      while (!at_end() && is_ascii_hex_digit(peek())) {
        value = value * 16 + static_cast<char32_t>(hex_value(s_[i_++]));
        if (value > 0x10FFFF) {
          error("code point out of range");
          return std::nullopt;
        }
        ++digits;
      }
      if (digits == 0 || !eat('}')) {
        error("invalid unicode escape");
        return std::nullopt;
      }
      return value;
    }
    // Reads exactly four hex digits at a given index without moving i_.
    auto four = [this](size_t at) -> std::optional<char32_t> {
      if (at + 4 > s_.size()) return std::nullopt;
      char32_t v = 0;
      for (size_t k = at; k < at + 4; ++k) {
        if (!is_ascii_hex_digit(s_[k])) return std::nullopt;
        v = v * 16 + static_cast<char32_t>(hex_value(s_[k]));
      }
      return v;
    };
    auto lead = four(i_);
    if (!lead) {
      error("invalid unicode escape");
      return std::nullopt;
    }
    i_ += 4;
    if (*lead >= 0xD800 && *lead <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
      auto trail = four(i_ + 2);
      if (trail && *trail >= 0xDC00 && *trail <= 0xDFFF) {
        i_ += 6;
        return 0x10000 + ((*lead - 0xD800) << 10) + (*trail - 0xDC00);
      }
    }
    // Any other value, a lone surrogate included, is returned as written; literal later turns a
    // surrogate into "(?!)".
    return lead;
  }

  bool disjunction(std::string& out) {
    if (++depth_ > kMaxNesting) return error("nested too deeply");
    if (!alternative(out)) return false;
    while (eat('|')) {
      out += '|';
      if (!alternative(out)) return false;
    }
    --depth_;
    return true;
  }

  // Stops at "|" or ")" and leaves them to disjunction or group.
  bool alternative(std::string& out) {
    while (!at_end() && peek() != '|' && peek() != ')') {
      if (!term(out)) return false;
    }
    return true;
  }

  // Parses one atom and an optional quantifier. Anchors, \b, \B and lookarounds are marked as not
  // quantifiable, so a quantifier after them is an error.
  bool term(std::string& out) {
    const char32_t c = peek();
    const size_t groups_before = es_index_;
    bool quantifiable = true;
    std::string atom;
    if (c == '^') {
      ++i_;
      // In multiline mode "^" also matches just after any of the four line terminators, because
      // PCRE2's "^" here matches only at the subject start.
      atom = multiline_ ? std::string("(?:^|(?<=[") + kLineTerminators + "]))" : "^";
      quantifiable = false;
    } else if (c == '$') {
      ++i_;
      // With PCRE2_DOLLAR_ENDONLY a plain "$" matches only at the very end; multiline mode adds
      // the position before any line terminator.
      atom = multiline_ ? std::string("(?=[") + kLineTerminators + "]|$)" : "$";
      quantifiable = false;
    } else if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
      atom = peek(1) == 'b' ? "\\b" : "\\B";
      i_ += 2;
      quantifiable = false;
    } else if (c == '(') {
      if (!group(atom, quantifiable)) return false;
    } else if (c == '*' || c == '+' || c == '?' || c == '{') {
      return error("nothing to repeat");
    } else if (c == ')' || c == ']' || c == '}') {
      return error("lone \"" + std::string(1, static_cast<char>(c)) + "\"");
    } else if (c == '.') {
      ++i_;
      // Without dotall, "." excludes the four line terminators; "(?s:.)" matches any character.
      atom = dotall_ ? "(?s:.)" : std::string("[^") + kLineTerminators + "]";
    } else if (c == '[') {
      if (!character_class(atom)) return false;
    } else if (c == '\\') {
      ++i_;
      if (!atom_escape(atom)) return false;
    } else {
      ++i_;
      atom = literal(c);
    }
    std::string quantifier;
    unsigned long min = 0;
    if (!parse_quantifier(quantifier, min)) return false;
    if (!quantifier.empty()) {
      if (!quantifiable) return error("nothing to repeat");
      // Only a repeat with minimum zero whose atom opened a capture group is marked. The named
      // group records where the iteration started, and the callout after the atom fails the
      // iteration when the position has not moved. For example, (a?)* on "b" then takes zero
      // iterations and leaves the group unset, as ECMAScript does.
      if (min == 0 && es_index_ != groups_before) {
        // An iteration beyond the minimum that matches the empty string is
        // rejected in ECMAScript, which leaves its groups unmatched; the
        // marker group and the callout check that an iteration moved on.
        const std::string marker = "m" + std::to_string(++markers_);
        out += "(?:(?<" + marker + ">)" + atom + "(?C\"" + marker + "\"))" + quantifier;
      } else {
        out += "(?:" + atom + ")" + quantifier;
      }
    } else {
      out += atom;
    }
    return true;
  }

  // On a quantifier, writes its PCRE2 text to q and its lower bound to min; otherwise leaves q
  // empty and succeeds.
  bool parse_quantifier(std::string& q, unsigned long& min) {
    const char32_t c = peek();
    if (c == '*' || c == '+' || c == '?') {
      ++i_;
      min = c == '+' ? 1 : 0;
      q = std::string(1, static_cast<char>(c));
    } else if (c == '{') {
      ++i_;
      auto number = [this](unsigned long& value) {
        size_t digits = 0;
        value = 0;
        while (!at_end() && is_ascii_digit(peek())) {
          // Clamped at kMaxRepeat + 1, so "{99999999999}" becomes 65536 and is later rejected as
          // too large instead of wrapping.
          value = std::min<unsigned long>(value * 10 + (s_[i_++] - '0'), kMaxRepeat + 1);
          ++digits;
        }
        return digits > 0;
      };
      unsigned long lo = 0, hi = 0;
      // A "{" that does not start a valid quantifier is an error, never a literal brace.
      if (!number(lo)) return error("incomplete quantifier");
      q = "{" + std::to_string(lo);
      if (eat(',')) {
        q += ',';
        // In "{3,}" there are no upper digits, so hi stays 0 and neither the order check nor the
        // size check applies to it.
        if (number(hi)) {
          if (hi < lo) return error("numbers out of order in quantifier");
          q += std::to_string(hi);
        }
      }
      if (!eat('}')) return error("incomplete quantifier");
      min = lo;
      if (lo > kMaxRepeat || hi > kMaxRepeat) return error("quantifier too large");
      q += '}';
    } else {
      return true;
    }
    // A trailing "?" makes the quantifier lazy, and PCRE2 uses the same spelling.
    if (eat('?')) q += '?';
    return true;
  }

  // Flags are saved at entry and restored after the contents, so modifiers apply only inside their
  // own group.
  bool group(std::string& atom, bool& quantifiable) {
    ++i_;  // "("
    std::string open;
    const bool saved_dotall = dotall_, saved_multiline = multiline_;
    if (eat('?')) {
      if (eat(':')) {
        open = "(?:";
      } else if (eat('=')) {
        open = "(?=";
        quantifiable = false;
      } else if (eat('!')) {
        open = "(?!";
        quantifiable = false;
      } else if (peek() == '<' && (peek(1) == '=' || peek(1) == '!')) {
        open = peek(1) == '=' ? "(?<=" : "(?<!";
        i_ += 2;
        quantifiable = false;
      } else if (eat('<')) {
        std::u32string name;
        size_t pos = i_;
        if (!group_name(pos, name)) return false;
        i_ = pos;
        // A named group becomes "e<n>" like any capture; its name is needed only to resolve \k
        // through names_.
        open = "(?<e" + std::to_string(++es_index_) + ">";
      } else {
        // Modifiers: (?ims-ims:...).
        std::string on, off;
        std::string* target = &on;
        while (!at_end() && peek() != ':') {
          const char32_t f = s_[i_++];
          // Only the first "-" switches to the off list; a second one fails the flag check below.
          if (f == '-' && target == &on) {
            target = &off;
            continue;
          }
          if (f != 'i' && f != 'm' && f != 's') return error("invalid group");
          if (on.find(static_cast<char>(f)) != std::string::npos ||
              off.find(static_cast<char>(f)) != std::string::npos) {
            return error("repeated modifier");
          }
          *target += static_cast<char>(f);
        }
        // The modifier list must end with ":" and must not be empty, so "(?-:" is rejected.
        if (!eat(':') || (on.empty() && off.empty())) return error("invalid group");
        for (char f : on) {
          if (f == 's') dotall_ = true;
          if (f == 'm') multiline_ = true;
        }
        for (char f : off) {
          if (f == 's') dotall_ = false;
          if (f == 'm') multiline_ = false;
        }
        // Only the i flag goes to PCRE2; s and m take effect through dotall_ and multiline_ when
        // the contents are translated.
        open = "(?";
        if (on.find('i') != std::string::npos) open += 'i';
        if (off.find('i') != std::string::npos) open += "-i";
        open += ':';
      }
    } else {
      // A plain "(" is a capture and is numbered in the same order as in scan_groups.
      open = "(?<e" + std::to_string(++es_index_) + ">";
    }
    std::string inner;
    if (!disjunction(inner)) return false;
    // Restored before the ")" check so the flags are right for whatever follows the group.
    dotall_ = saved_dotall;
    multiline_ = saved_multiline;
    if (!eat(')')) return error("unterminated group");
    atom = open + inner + ")";
    return true;
  }

  // A class escape letter after "\" (d, D, s, S, w, W, p, P), as bracket items
  // or, when it is a complement that PCRE2 writes differently, as an
  // alternative.
  bool class_escape(char32_t letter, ClassUnion& u) {
    switch (letter) {
      case 'd':
        u.items += "\\d";
        return true;
      case 'D':
        u.items += "\\D";
        return true;
      case 'w':
        u.items += "\\w";
        return true;
      case 'W':
        u.items += "\\W";
        return true;
      case 's':
        u.items += kSpaceItems;
        return true;
      case 'S':
        u.alternatives.push_back(std::string("[^") + kSpaceItems + "]");
        return true;
      default: {
        std::string property;
        // Covers \p and \P; the property text becomes a bracket item.
        if (!property_escape(letter == 'P', property)) return false;
        u.items += property;
        return true;
      }
    }
  }

  // After "\p" or "\P": "{Name}" or "{Name=Value}".
  bool property_escape(bool negated, std::string& out) {
    // Allows only letters, digits and "_", with at most one "=" separating name from value.
    if (!eat('{')) return error("invalid property name");
    std::string name, value;
    std::string* target = &name;
    while (!at_end() && peek() != '}') {
      const char32_t c = s_[i_++];
      if (c == '=' && target == &name) {
        target = &value;
        continue;
      }
      if (!(is_ascii_alphanumeric(c) || c == '_')) return error("invalid property name");
      *target += static_cast<char>(c);
    }
    if (!eat('}') || name.empty()) return error("invalid property name");
    std::string inner;
    if (target == &value) {
      if (value.empty()) return error("invalid property name");
      // The category value passes through bare, so \p{gc=Lu} becomes \p{Lu}; scripts get PCRE2's
      // prefixes, so \p{Script=Greek} becomes \p{sc:Greek}. A lone name passes through unchanged,
      // and PCRE2 reports an unknown name at compile time.
      if (name == "General_Category" || name == "gc") {
        inner = value;
      } else if (name == "Script" || name == "sc") {
        inner = "sc:" + value;
      } else if (name == "Script_Extensions" || name == "scx") {
        inner = "scx:" + value;
      } else {
        return error("invalid property name");
      }
    } else {
      inner = name;
    }
    out = std::string(negated ? "\\P{" : "\\p{") + inner + "}";
    return true;
  }

  // A CharacterEscape after "\"; the value, or nothing after an error.
  std::optional<char32_t> character_escape(bool in_class) {
    // in_class also allows the class-only punctuator escapes and "\b" as backspace.
    if (at_end()) {
      error("\\ at end of pattern");
      return std::nullopt;
    }
    const char32_t c = s_[i_++];
    switch (c) {
      case 'f':
        return 0x0C;
      case 'n':
        return 0x0A;
      case 'r':
        return 0x0D;
      case 't':
        return 0x09;
      case 'v':
        return 0x0B;
      case 'c':
        // \c with a letter gives the letter's code mod 32, e.g. \cJ gives 74 % 32 = 10.
        if (!at_end() && is_ascii_alpha(peek())) return s_[i_++] % 32;
        break;
      case '0':
        // \0 is NUL only when no digit follows; "\01" fails as an invalid escape.
        if (!is_ascii_digit(peek())) return 0;
        break;
      case 'x':
        // Exactly two hex digits are needed, e.g. \x41 gives 0x41.
        if (is_ascii_hex_digit(peek()) && is_ascii_hex_digit(peek(1))) {
          const char32_t v = static_cast<char32_t>(hex_value(peek()) * 16 + hex_value(peek(1)));
          i_ += 2;
          return v;
        }
        break;
      case 'u':
        return unicode_escape();
      case '/':
        return c;
      default:
        // Identity escapes are limited to syntax characters and "/"; other letters such as "\a"
        // are errors.
        if (is_syntax_character(c)) return c;
        if (in_class && c < 0x80 &&
            std::string_view("&-!#%,:;<=>@`~").find(static_cast<char>(c)) != std::string::npos) {
          return c;
        }
        if (in_class && c == 'b') return 0x08;
        break;
    }
    error("invalid escape");
    return std::nullopt;
  }

  // Produces the atom for everything after "\" except \b and \B, which term handles itself.
  bool atom_escape(std::string& atom) {
    const char32_t c = peek();
    if (c >= '1' && c <= '9') {
      size_t n = 0;
      while (!at_end() && is_ascii_digit(peek())) n = std::min<size_t>(n * 10 + (s_[i_++] - '0'), 1u << 20);
      if (n > group_count_) return error("invalid back reference");
      // References point to "e<n>" by name, so a reference ahead of its group works;
      // PCRE2_MATCH_UNSET_BACKREF lets an unset group match empty, as in ECMAScript.
      atom = "\\k<e" + std::to_string(n) + ">";
      return true;
    }
    if (c == 'k') {
      ++i_;
      if (!eat('<')) return error("invalid named reference");
      std::u32string name;
      size_t pos = i_;
      if (!group_name(pos, name)) return false;
      i_ = pos;
      auto it = names_.find(name);
      if (it == names_.end()) return error("invalid named reference");
      atom = "\\k<e" + std::to_string(it->second) + ">";
      return true;
    }
    if (c == 'd' || c == 'D' || c == 'w' || c == 'W' || c == 's' || c == 'S' || c == 'p' || c == 'P') {
      ++i_;
      ClassUnion u;
      if (!class_escape(c, u)) return false;
      // Bracket items are wrapped as a class; otherwise the only alternative class_escape
      // produces, the one for \S, is used directly.
      atom = u.only_items() ? "[" + u.items + "]" : u.alternatives.front();
      return true;
    }
    auto value = character_escape(false);
    if (!value) return false;
    atom = literal(*value);
    return true;
  }

  // A single class character (ClassSetCharacter), unescaped or escaped.
  std::optional<char32_t> class_character() {
    const char32_t c = peek();
    if (c == '\\') {
      ++i_;
      return character_escape(true);
    }
    if (c < 0x80 && std::string_view("()[]{}/-|").find(static_cast<char>(c)) != std::string::npos) {
      error("unescaped \"" + std::string(1, static_cast<char>(c)) + "\" in class");
      return std::nullopt;
    }
    if (c < 0x80 && peek(1) == c &&
        std::string_view("&!#$%*+,.:;<=>?@^`~").find(static_cast<char>(c)) != std::string::npos) {
      error("reserved double punctuator in class");
      return std::nullopt;
    }
    ++i_;
    return c;
  }

  static void add_range(ClassUnion& u, char32_t lo, char32_t hi) {
    if (lo >= 0xD800 && lo <= 0xDFFF) lo = 0xE000;
    if (hi >= 0xD800 && hi <= 0xDFFF) hi = 0xD7FF;
    if (lo > hi) return;
    u.items += hex_item(lo);
    // A single character gives one item, a range gives "lo-hi" in hex.
    if (hi != lo) u.items += "-" + hex_item(hi);
  }

  // One operand: a nested class, a class escape, "\q{...}" or a character.
  // A range is allowed only in a union.
  bool class_operand(ClassUnion& u, bool allow_range) {
    const char32_t c = peek();
    if (c == '[') {
      std::string nested;
      if (!character_class(nested)) return false;
      // A nested class is a complete expression, so it becomes an alternative and not a bracket
      // item.
      u.alternatives.push_back(nested);
      return true;
    }
    if (c == '\\') {
      const char32_t e = peek(1);
      if (e == 'd' || e == 'D' || e == 'w' || e == 'W' || e == 's' || e == 'S' || e == 'p' || e == 'P') {
        i_ += 2;
        return class_escape(e, u);
      }
      // \q{ab|c|} splits on "|": "c" goes in as an item, while "ab" and the empty string go into
      // strings.
      if (e == 'q') {
        i_ += 2;
        if (!eat('{')) return error("invalid \\q");
        std::u32string current;
        while (true) {
          if (at_end()) return error("unterminated \\q");
          if (peek() == '}' || peek() == '|') {
            if (current.size() == 1) {
              add_range(u, current[0], current[0]);
            } else {
              u.strings.push_back(current);
            }
            current.clear();
            if (s_[i_++] == '}') break;
            continue;
          }
          auto ch = class_character();
          if (!ch) return false;
          current.push_back(*ch);
        }
        return true;
      }
    }
    auto lo = class_character();
    if (!lo) return false;
    // "-" starts a range unless a second "-" follows, which is the subtraction operator.
    if (allow_range && peek() == '-' && peek(1) != '-') {
      ++i_;
      auto hi = class_character();
      if (!hi) return false;
      if (*hi < *lo) return error("range out of order in class");
      add_range(u, *lo, *hi);
      return true;
    }
    add_range(u, *lo, *lo);
    return true;
  }

  // Strings are sorted longest first so that the alternation tries "abc" before "ab". Items come
  // last as one bracket, and an empty union gives "(?!)", which matches nothing.
  static std::string emit_union(ClassUnion& u) {
    std::vector<std::string> pieces;
    std::sort(u.strings.begin(), u.strings.end(),
              [](const std::u32string& a, const std::u32string& b) { return a.size() > b.size(); });
    for (const auto& str : u.strings) {
      std::string lit;
      for (char32_t ch : str) lit += literal(ch);
      pieces.push_back(lit);
    }
    for (auto& alt : u.alternatives) pieces.push_back(alt);
    if (!u.items.empty()) pieces.push_back("[" + u.items + "]");
    if (pieces.empty()) return "(?!)";
    if (pieces.size() == 1) return pieces.front();
    std::string out = "(?:";
    for (size_t k = 0; k < pieces.size(); ++k) {
      if (k) out += '|';
      out += pieces[k];
    }
    return out + ")";
  }

  // The depth is restored only when the class parses successfully; any failure ends translation
  // anyway.
  bool character_class(std::string& out) {
    if (++depth_ > kMaxNesting) return error("nested too deeply");
    ++i_;  // "["
    const bool negated = eat('^');
    ClassUnion u;
    std::vector<std::string> operands;
    enum { kUnion, kIntersection, kSubtraction } kind = kUnion;
    if (peek() != ']') {
      ClassUnion first;
      const size_t before = i_;
      if (!class_operand(first, true)) return false;
      // A "-" in items is taken to mean a written range, since hex items contain none; operands
      // beginning with "\" (whose \s items do contain "-") or "[" are excluded.
      const bool first_is_range = first.only_items() && first.items.find('-') != std::string::npos &&
                                  s_[before] != '\\' && s_[before] != '[';
      if ((peek() == '&' && peek(1) == '&') || (peek() == '-' && peek(1) == '-')) {
        // In a set operation each operand is emitted on its own, and later operands may not be
        // ranges.
        kind = peek() == '&' ? kIntersection : kSubtraction;
        if (first_is_range) return error("range in class set operation");
        operands.push_back(emit_union(first));
        const char32_t op = peek();
        while (peek() == op && peek(1) == op) {
          i_ += 2;
          // "&&&" is rejected.
          if (op == '&' && peek() == '&') return error("invalid class set operation");
          ClassUnion next;
          if (!class_operand(next, false)) return false;
          operands.push_back(emit_union(next));
        }
        if (peek() != ']') return error("invalid class set operation");
      } else {
        u = std::move(first);
        while (!at_end() && peek() != ']') {
          // Once union members are present, "&&" or "--" is an error, so union and set operators
          // never mix in one class.
          if ((peek() == '&' && peek(1) == '&') || (peek() == '-' && peek(1) == '-')) {
            return error("invalid class set operation");
          }
          if (!class_operand(u, true)) return false;
        }
      }
    }
    if (!eat(']')) return error("unterminated class");
    --depth_;

    std::string expr;
    if (kind == kIntersection) {
      expr = "(?:";
      // Intersection: every operand but the last is a lookahead, and the last one consumes, e.g.
      // [\w&&\d] gives (?:(?=[\w])[\d]).
      for (size_t k = 0; k + 1 < operands.size(); ++k) expr += "(?=" + operands[k] + ")";
      expr += operands.back() + ")";
    } else if (kind == kSubtraction) {
      expr = "(?:";
      // Subtraction: a negative lookahead for each later operand, then the first one consumes,
      // e.g. [\w--\d] gives (?:(?![\d])[\w]).
      for (size_t k = 1; k < operands.size(); ++k) expr += "(?!" + operands[k] + ")";
      expr += operands.front() + ")";
    } else if (negated && u.only_items()) {
      // A negated class with only items becomes "[^...]", and "[^]" matches any one character.
      out = u.items.empty() ? "(?s:.)" : "[^" + u.items + "]";
      return true;
    } else {
      if (negated && !u.strings.empty()) return error("negated class may contain strings");
      expr = emit_union(u);
    }
    // Other negations reject whatever the class matches and then consume one character.
    out = negated ? "(?:(?!" + expr + ")(?s:.))" : expr;
    return true;
  }
};

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

// Match context with the engine's limits and a JIT stack that starts at 32 KiB and may grow to 4
// MiB. When a limit is reached, pcre2_match returns a negative error and exec reports no result.
// If the stack cannot be created, the context is used without it.
struct MatchContext {
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* stack = nullptr;
  MatchContext() {
    context = pcre2_match_context_create(nullptr);
    stack = pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr);
    if (context != nullptr) {
      pcre2_set_match_limit(context, 10'000'000);
      pcre2_set_depth_limit(context, 100'000);
      pcre2_set_heap_limit(context, 64 * 1024);  // KiB
      if (stack != nullptr) pcre2_jit_stack_assign(context, nullptr, stack);
    }
  }
  ~MatchContext() {
    pcre2_jit_stack_free(stack);
    pcre2_match_context_free(context);
  }
  MatchContext(const MatchContext&) = delete;
  MatchContext& operator=(const MatchContext&) = delete;
};

// One context per thread, because exec sets the callout and its data on it before every match.
pcre2_match_context* thread_match_context() {
  thread_local MatchContext context;
  return context.context;
}

}  // namespace

// Shared by copies of a Regex and never changed after compile.
struct Regex::Compiled {
  std::unique_ptr<pcre2_code, CodeDeleter> code;
  // Entry i holds the PCRE2 number of ECMAScript group i + 1; the marker groups also take PCRE2
  // numbers, so the two numberings can differ.
  std::vector<int> groups;  // PCRE2 number of each ECMAScript group
};

namespace {

// The callout after a marked iteration: fails it when it consumed nothing.
int reject_empty_iteration(pcre2_callout_block* block, void* data) {
  // data is the compiled code that exec registers with the callout, used to resolve marker names.
  // A marker that is not yet set lets the match go on. Returning 1 fails this path when the
  // marker's start equals the current position, i.e. the iteration consumed nothing; 0 continues.
  const auto* code = static_cast<const pcre2_code*>(data);
  if (block->callout_string == nullptr) return 0;
  const int number = pcre2_substring_number_from_name(code, block->callout_string);
  if (number < 0 || static_cast<uint32_t>(number) >= block->capture_top) return 0;
  const PCRE2_SIZE start = block->offset_vector[2 * static_cast<size_t>(number)];
  return start != PCRE2_UNSET && start == block->current_position ? 1 : 0;
}

}  // namespace

Expected<std::string, std::string> translate_es_regex(std::string_view pattern) {
  // The pattern is decoded to code points so the translator indexes whole characters.
  return Translator(decode_utf8(pattern)).run();
}

Expected<Regex, std::string> Regex::compile(std::string_view es_pattern, bool ignore_case) {
  auto translated = translate_es_regex(es_pattern);
  if (!translated) return unexpected(translated.error());
  const std::string& pcre = *translated;
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  // UTF for UTF-8 text; DOLLAR_ENDONLY so "$" does not match before a final newline;
  // MATCH_UNSET_BACKREF so a reference to an unset group matches empty.
  uint32_t options = PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;
  if (ignore_case) options |= PCRE2_CASELESS;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pcre.data()), pcre.size(), options,
                                   &error_code, &error_offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error_code, message, sizeof message);
    return unexpected(std::string("regular expression not supported: ") +
                      reinterpret_cast<const char*>(message));
  }
  auto compiled = std::make_shared<Compiled>();
  compiled->code.reset(code);
  // The JIT result is ignored, since pcre2_match interprets the code when no JIT code exists.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // without a JIT the interpreter runs
  // The translator numbers groups e1, e2, ... without gaps, so looking them up until the first
  // missing name finds every ECMAScript group in order.
  for (size_t n = 1;; ++n) {
    std::string name = "e";
    name += std::to_string(n);
    const int number = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
    if (number < 0) break;
    compiled->groups.push_back(number);
  }
  Regex regex;
  regex.compiled_ = std::move(compiled);
  return regex;
}

size_t Regex::capture_count() const { return compiled_->groups.size(); }

// Match data is made per call, so one Regex can run on several threads at once.
// PCRE2_ERROR_NOMATCH gives false, and any other negative result (limits, failures) gives nothing.
std::optional<bool> Regex::exec(std::string_view subject,
                                std::vector<std::optional<std::string>>* groups) const {
  pcre2_code* code = compiled_->code.get();
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
      pcre2_match_data_create_from_pattern(code, nullptr), pcre2_match_data_free);
  if (!data) return std::nullopt;
  pcre2_match_context* context = thread_match_context();
  // Points the callout at this regex's code so that marker names resolve against the right
  // pattern.
  if (context != nullptr) pcre2_set_callout(context, reject_empty_iteration, code);
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                             data.get(), context);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) return std::nullopt;
  if (groups != nullptr) {
    groups->clear();
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    for (int number : compiled_->groups) {
      const auto k = static_cast<size_t>(number);
      // Offsets are byte offsets into subject; a group that took no part is unset and becomes an
      // empty optional.
      if (ovector[2 * k] == PCRE2_UNSET) {
        groups->push_back(std::nullopt);
      } else {
        groups->push_back(std::string(subject.substr(ovector[2 * k], ovector[2 * k + 1] - ovector[2 * k])));
      }
    }
  }
  return true;
}

}  // namespace runtime::url::detail
