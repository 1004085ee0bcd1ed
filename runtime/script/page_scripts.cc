/*
 * Exposes the three embedded page scripts as one static array in injection order, and puts a key
 * into a script's placeholder. Before substitution the key is escaped: backslashes, single quotes
 * and control bytes are rewritten so the key stays inside a single-quoted string literal.
 */
#include "runtime/script/page_scripts.h"

#include <array>
#include <cstdio>

namespace runtime::script {

namespace embedded {
extern const std::string_view api_js;
extern const std::string_view autostart_js;
extern const std::string_view notification_js;
}  // namespace embedded

std::span<const std::string_view> page_scripts() {
  static const std::array<std::string_view, 3> scripts = {embedded::api_js, embedded::autostart_js,
                                                          embedded::notification_js};
  return scripts;
}

namespace {

// Backslash and single quote get a backslash prefix. Control bytes and DEL become \xHH, e.g. a
// newline (0x0A) becomes \x0A. Every other byte passes through unchanged, including non-ASCII
// bytes.
std::string escape_single_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      // The escape is four characters plus the terminator, so an 8-byte buffer always fits it.
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(byte));
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string with_bridge_key(std::string_view script, std::string_view key) {
  const std::string escaped = escape_single_quoted(key);
  std::string out;
  out.reserve(script.size() + escaped.size());
  std::size_t start = 0;
  for (;;) {
    // The search always runs over the script, never over the output, and resumes just past each
    // placeholder. So every occurrence is replaced, and a key that itself contains the placeholder
    // text is not rewritten again.
    const std::size_t found = script.find(bridge_key_placeholder, start);
    if (found == std::string_view::npos) break;
    out.append(script.substr(start, found - start));
    out += escaped;
    start = found + bridge_key_placeholder.size();
  }
  out.append(script.substr(start));
  return out;
}

}  // namespace runtime::script
