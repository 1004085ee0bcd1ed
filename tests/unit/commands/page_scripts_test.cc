/*
 * Checks the scripts injected into each page and the helper that writes the bridge key into a
 * script. The first test fixes the order of the three scripts and confirms that only the first
 * carries the key placeholder and the message handler name. The second test traces how
 * with_bridge_key escapes a key so it can sit inside a single-quoted JavaScript string.
 */
#include "runtime/script/page_scripts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using runtime::script::bridge_key_placeholder;
using runtime::script::message_handler_name;
using runtime::script::page_scripts;
using runtime::script::with_bridge_key;

// Counts non-overlapping matches, because each search resumes just past the previous match; "aaaa"
// searched for "aa" gives 2.
std::size_t count(std::string_view text, std::string_view part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
    ++found;
  return found;
}

TEST(PageScripts, TheApiThenTheLaunchAtLoginThenTheNotificationBindings) {
  const auto scripts = page_scripts();
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_NE(scripts[0].find("Object.defineProperty(window, '__VORN__'"), std::string_view::npos);
  // Exactly one placeholder and one handler name, so the key is written into the API script in a
  // single place.
  EXPECT_EQ(count(scripts[0], bridge_key_placeholder), 1u);
  EXPECT_EQ(count(scripts[0], message_handler_name), 1u);
  for (const char* command :
       {"'plugin:autostart|enable'", "'plugin:autostart|disable'", "'plugin:autostart|is_enabled'"}) {
    EXPECT_NE(scripts[1].find(command), std::string_view::npos) << command;
  }
  EXPECT_NE(scripts[2].find("'plugin:notification|'"), std::string_view::npos);
  EXPECT_NE(scripts[2].find("Object.defineProperty(window, 'Notification'"), std::string_view::npos);
  // Every script after the first must hold neither, so only the API script depends on the key.
  for (std::size_t i = 1; i < scripts.size(); ++i) {
    EXPECT_EQ(count(scripts[i], bridge_key_placeholder), 0u) << i;
    EXPECT_EQ(count(scripts[i], message_handler_name), 0u) << i;
  }
}

TEST(PageScripts, TheKeyReplacesThePlaceholderEscapedForASingleQuotedString) {
  const std::string placeholder(bridge_key_placeholder);
  // Each pair is a key and the text expected between the quotes. A quote and a backslash each gain
  // a leading backslash, and a newline or byte 0x01 becomes an uppercase two-digit \x escape, so
  // "\n" turns into \x0A. The first key holds none of these and passes unchanged, and an empty key
  // leaves empty quotes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0rR}a-^(w>:4Z$xX&8B?", "0rR}a-^(w>:4Z$xX&8B?"}, {"it's", "it\\'s"}, {"back\\slash", "back\\\\slash"},
      {"line\nbreak\x01", "line\\x0Abreak\\x01"},       {"", ""},
  };
  for (const auto& [key, written] : cases) {
    EXPECT_EQ(with_bridge_key("const key = '" + placeholder + "';", key), "const key = '" + written + "';")
        << key;
  }
  // Every occurrence is replaced, not only the first, and text without the placeholder comes back
  // as it was.
  EXPECT_EQ(with_bridge_key(placeholder + placeholder, "k"), "kk");
  EXPECT_EQ(with_bridge_key("no key here", "k"), "no key here");
}

}  // namespace
