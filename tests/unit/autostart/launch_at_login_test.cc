/*
 * Checks both launch-at-login stores against what they leave behind. The registry tests run
 * RegistryLaunchAtLogin over an InMemoryRegistry seeded with the startup list and approval keys,
 * then compare the stored types, bytes and error texts. The XDG tests, built only off Windows,
 * point XdgLaunchAtLogin at a fresh temporary folder and read back the desktop entry file it
 * writes. Table tests build a fresh registry, store or file for each row, so no state carries from
 * one row to the next.
 */
#include "runtime/autostart/registry_store.h"
#ifndef _WIN32
#include "runtime/autostart/xdg_store.h"
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <fstream>
#include <sstream>

#include "tests/support/in_memory_registry.h"

namespace {

using fakes::InMemoryRegistry;
using runtime::core::LaunchRegistration;
using runtime::autostart::reg_binary;
using runtime::autostart::reg_sz;
using runtime::autostart::RegistryValue;
using runtime::autostart::startup_approval_key;
using runtime::autostart::startup_list_key;

// Every registration has a non-ASCII name and one argument, so the tests cover both UTF-16
// conversion and the appending of arguments.
LaunchRegistration registration(std::string exe = "C:\\Program Files\\Horalis\\vorn-desktop.exe") {
  return LaunchRegistration{"Horalis - 교사용", std::move(exe), {"--hidden"}};
}

const std::string list_key(startup_list_key);
const std::string approval_key(startup_approval_key);

// Builds the expected bytes by hand: each UTF-16 unit low byte first, then a two-byte zero
// terminator.
std::vector<std::uint8_t> utf16(std::u16string_view text) {
  std::vector<std::uint8_t> out;
  for (char16_t unit : text) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

struct Registry : testing::Test {
  std::shared_ptr<InMemoryRegistry> registry = std::make_shared<InMemoryRegistry>();
  // The store is built from the shared registry before SetUp runs, but it reaches the keys only on
  // calls, which come after SetUp has created both keys.
  runtime::autostart::RegistryLaunchAtLogin store{registration(), registry};

  void SetUp() override {
    registry->create_key(list_key);
    registry->create_key(approval_key);
  }
  // A failed is_enabled is reported as a test failure with its error text and is read as not
  // enabled.
  bool enabled() {
    auto answer = store.is_enabled();
    EXPECT_TRUE(answer) << answer.error().text();
    return answer && *answer;
  }
};

// Enabling twice must still leave a single list value; the command line quotes the executable and
// appends the arguments after it.
TEST_F(Registry, EnableWritesTheCommandLineAndApproval) {
  ASSERT_TRUE(store.enable());
  ASSERT_TRUE(store.enable());
  EXPECT_EQ(registry->value_count(list_key), 1u);
  auto value = registry->get(list_key, "Horalis - 교사용");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, reg_sz);
  EXPECT_EQ(value->data, utf16(u"\"C:\\Program Files\\Horalis\\vorn-desktop.exe\" --hidden"));
  auto approval = registry->get(approval_key, "Horalis - 교사용");
  ASSERT_TRUE(approval);
  EXPECT_EQ(approval->type, reg_binary);
  EXPECT_EQ(approval->data, (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(enabled());
}

TEST_F(Registry, StringDataIsUtf16WithItsTerminatingZero) {
  // Multi-byte UTF-8 input, including a four-byte sequence that needs two 16-bit units, comes out
  // low byte first, and even an empty string yields the two-byte terminator.
  EXPECT_EQ(runtime::autostart::registry_string_data("교"), (std::vector<std::uint8_t>{0x50, 0xAD, 0, 0}));
  EXPECT_EQ(runtime::autostart::registry_string_data("\xF0\x9F\x98\x80"),
            (std::vector<std::uint8_t>{0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
  EXPECT_EQ(runtime::autostart::registry_string_data(""), (std::vector<std::uint8_t>{0, 0}));
}

// With no approval key at all, enable still succeeds and is_enabled reports true, so a missing
// approval value does not stop the entry from counting.
TEST_F(Registry, EnableWithoutApprovalKeySucceedsAndCounts) {
  auto bare = std::make_shared<InMemoryRegistry>();
  bare->create_key(list_key);
  runtime::autostart::RegistryLaunchAtLogin bare_store(registration(), bare);
  ASSERT_TRUE(bare_store.enable());
  auto answer = bare_store.is_enabled();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(*answer);
}

// Without the startup list key, both enable and is_enabled fail; the error text is the OS text
// followed by the code in parentheses.
TEST_F(Registry, EnableFailsWithoutTheStartupList) {
  auto empty = std::make_shared<InMemoryRegistry>();
  runtime::autostart::RegistryLaunchAtLogin empty_store(registration(), empty);
  auto done = empty_store.enable();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text(), "The system cannot find the file specified. (os error 2)");
  EXPECT_FALSE(empty_store.is_enabled());
}

// The list value is still present after the approval write is refused, so enable writes the list
// value first and does not remove it on a later failure.
TEST_F(Registry, ApprovalWriteFailureFailsButKeepsTheListValue) {
  registry->read_only_keys.insert(approval_key);
  auto done = store.enable();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text(), "Access is denied. (os error 5)");
  EXPECT_TRUE(registry->get(list_key, "Horalis - 교사용"));
}

TEST_F(Registry, DisableWithoutEntryIsRefusedWithError2) {
  auto done = store.disable();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text(), "The system cannot find the file specified. (os error 2)");
}

// A changed approval value survives disable, and a later enable replaces it, setting its first
// byte back to 2.
TEST_F(Registry, DisableLeavesTheApprovalValueAndEnableOverwritesIt) {
  ASSERT_TRUE(store.enable());
  registry->put(approval_key, "Horalis - 교사용",
                RegistryValue{reg_binary, {3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}});
  ASSERT_TRUE(store.disable());
  EXPECT_FALSE(registry->get(list_key, "Horalis - 교사용"));
  EXPECT_TRUE(registry->get(approval_key, "Horalis - 교사용"));
  EXPECT_FALSE(enabled());
  ASSERT_TRUE(store.enable());
  EXPECT_EQ(registry->get(approval_key, "Horalis - 교사용")->data[0], 2);
  EXPECT_TRUE(enabled());
}

TEST_F(Registry, IsEnabledTable) {
  struct Case {
    std::optional<RegistryValue> list_value;
    std::optional<RegistryValue> approval;
    bool enabled;
  };
  const RegistryValue command{reg_sz, utf16(u"\"x\" --hidden")};
  // With no approval value, the list value's type decides alone: the three string types count and
  // a DWORD does not. An approval value without a list value never counts.
  const Case cases[] = {
      {std::nullopt, std::nullopt, false},
      {command, std::nullopt, true},
      {RegistryValue{runtime::autostart::reg_expand_sz, command.data}, std::nullopt, true},
      {RegistryValue{runtime::autostart::reg_multi_sz, command.data}, std::nullopt, true},
      {RegistryValue{runtime::autostart::reg_dword, {1, 0, 0, 0}}, std::nullopt, false},
      {command, RegistryValue{reg_binary, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, true},
      {command, RegistryValue{reg_binary, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}, false},
      {command, RegistryValue{reg_binary, {3, 0, 0, 0, 0xAA, 0, 0, 0, 0, 0, 0, 0}}, false},
      {command, RegistryValue{reg_binary, {3, 0, 0, 0, 0, 0, 0, 0}}, false},  // the last 8 hold the 3
      {command, RegistryValue{reg_binary, {3, 1, 1, 1, 1, 1, 1}}, true},      // shorter than 8: missing
      {std::nullopt, RegistryValue{reg_binary, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, false},
  };
  // A fresh registry per row keeps the values of one row out of the next.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto fresh = std::make_shared<InMemoryRegistry>();
    fresh->create_key(list_key);
    fresh->create_key(approval_key);
    if (cases[i].list_value) fresh->put(list_key, "Horalis - 교사용", *cases[i].list_value);
    if (cases[i].approval) fresh->put(approval_key, "Horalis - 교사용", *cases[i].approval);
    runtime::autostart::RegistryLaunchAtLogin fresh_store(registration(), fresh);
    auto answer = fresh_store.is_enabled();
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(*answer, cases[i].enabled) << i;
  }
}

#ifndef _WIN32
// ---------------------------------------------------------------- XDG

struct Xdg : testing::Test {
  std::filesystem::path config_home;

  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-xdg-XXXXXX").string();
    // mkdtemp replaces the trailing X characters inside the buffer itself, so afterwards pattern
    // holds the path of the created folder.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    config_home = pattern;
  }
  // Removes the whole temporary tree, including any autostart folder and entry a test created.
  void TearDown() override { std::filesystem::remove_all(config_home); }

  std::filesystem::path autostart() const { return config_home / "autostart"; }
  // The entry's file name is the id with .desktop appended, which read_entry and write_entry both
  // assume.
  runtime::autostart::XdgLaunchAtLogin store(LaunchRegistration r = registration("/opt/vorn/vorn-desktop")) const {
    return runtime::autostart::XdgLaunchAtLogin(std::move(r), autostart(), "example.horalis.desktop");
  }
  std::string read_entry() const {
    std::ifstream in(autostart() / "example.horalis.desktop.desktop");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write_entry(const std::string& text) const {
    std::filesystem::create_directories(autostart());
    std::ofstream(autostart() / "example.horalis.desktop.desktop") << text;
  }
};

TEST_F(Xdg, AutostartFolderFromTheEnvironment) {
  // Builds a lookup over a fixed map, so each case sees exactly the variables it names and nothing
  // from the real environment.
  auto env = [](std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
      auto it = values.find(name);
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
  };
  EXPECT_EQ(runtime::autostart::xdg_autostart_dir(env({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})), "/c/autostart");
  // An empty or relative XDG_CONFIG_HOME is ignored in favour of HOME/.config; with neither
  // variable set there is no folder at all.
  EXPECT_EQ(runtime::autostart::xdg_autostart_dir(env({{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}})), "/h/.config/autostart");
  EXPECT_EQ(runtime::autostart::xdg_autostart_dir(env({{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}})),
            "/h/.config/autostart");
  EXPECT_EQ(runtime::autostart::xdg_autostart_dir(env({})), std::nullopt);
}

TEST_F(Xdg, EnableCreatesTheFolderAndWritesTheEntry) {
  auto s = store();
  ASSERT_TRUE(s.enable());
  ASSERT_TRUE(s.enable());
  EXPECT_EQ(read_entry(),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Horalis - 교사용\n"
            "Exec=\"/opt/vorn/vorn-desktop\" --hidden\nTerminal=false\nStartupNotify=false\n");
  // Enabling twice rewrites the same file, so the folder holds exactly one entry.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(autostart()), {}), 1);
  auto answer = s.is_enabled();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(*answer);
}

TEST_F(Xdg, ExecQuotingFollowsTheDesktopEntryRules) {
  struct Case {
    const char* exe;
    const char* exec;
  };
  // Expected strings are C++ literals, so every backslash appears doubled: in the stored value a
  // quote, dollar sign or backtick gets two backslashes before it, a backslash becomes four, and a
  // percent sign is doubled, while a space needs only the surrounding quotes.
  const Case cases[] = {
      {"/opt/vorn/vorn-desktop", "\"/opt/vorn/vorn-desktop\" --hidden"},
      {"/home/kim/My Apps/vorn", "\"/home/kim/My Apps/vorn\" --hidden"},
      {"/a\"b/$x/`c`", "\"/a\\\\\"b/\\\\$x/\\\\`c\\\\`\" --hidden"},
      {"/back\\slash", "\"/back\\\\\\\\slash\" --hidden"},
      {"/100%/vorn", "\"/100%%/vorn\" --hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(runtime::autostart::desktop_exec_value(registration(c.exe)), c.exec) << c.exe;
}

// Disabling when no file exists fails with error 2, but is_enabled after a successful disable
// answers false without an error.
TEST_F(Xdg, DisableDeletesAndFailsWhenNothingIsThere) {
  auto s = store();
  auto missing = s.disable();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
  ASSERT_TRUE(s.enable());
  ASSERT_TRUE(s.disable());
  EXPECT_FALSE(std::filesystem::exists(autostart() / "example.horalis.desktop.desktop"));
  auto answer = s.is_enabled();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer);
}

TEST_F(Xdg, IsEnabledHonoursSwitchesInTheMainGroup) {
  struct Case {
    const char* entry;
    bool enabled;
  };
  // Spaces around the equals sign are tolerated, keys under any other group are ignored, and an
  // empty file still counts as enabled.
  const Case cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=x\n", true},
      {"[Desktop Entry]\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden = true\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Entry]\n[Desktop Action x]\nHidden=true\n", true},
      {"", true},
  };
  for (const auto& c : cases) {
    // write_entry overwrites the same file on every row, so each row is read on its own.
    write_entry(c.entry);
    auto answer = store().is_enabled();
    ASSERT_TRUE(answer) << c.entry;
    EXPECT_EQ(*answer, c.enabled) << c.entry;
  }
}

TEST_F(Xdg, EnableFailsWhenTheFolderCannotBeMade) {
  // A regular file stands where a folder is needed, so creating the autostart folder beneath it
  // fails with the OS's not-a-directory error.
  std::ofstream(config_home / "file") << "x";
  runtime::autostart::XdgLaunchAtLogin s(registration("/x"), config_home / "file" / "autostart", "id");
  auto done = s.enable();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text(), "Not a directory (os error 20)");
}

#endif  // _WIN32

}  // namespace
