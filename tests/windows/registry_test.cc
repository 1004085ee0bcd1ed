// Launch at login against the current user's registry of the Wine prefix:
// the same algorithms and edge cases as on the in-memory registry, with the
// system's own error codes and texts. The set-up creates and removes the keys
// and values with the registry API directly.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "runtime/win32/text.h"
#include "runtime/win32/user_registry.h"
#include "runtime/autostart/registry_store.h"

namespace {

using runtime::core::LaunchRegistration;

// Both paths are relative to HKEY_CURRENT_USER. The helpers below work on the value named entry
// under one of them.
const std::wstring run_key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring approval_key =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// This is the registration's UTF-8 name below, written as UTF-16 escapes. The tests read back
// under this name what the store wrote.
const std::wstring entry = L"Horalis - \uAD50\uC0AC\uC6A9";
// The approval data the store is expected to write on enable, compared byte for byte.
const std::vector<std::uint8_t> approved = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct StoredValue {
  DWORD type = 0;
  std::vector<std::uint8_t> data;
};

// Opens the key if it exists and creates it otherwise. A failed ASSERT_EQ in a void helper only
// leaves the helper.
void create_key(const std::wstring& path) {
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

// Removes the key with all its subkeys. The result is ignored, so a missing key is fine.
void delete_key(const std::wstring& path) { RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); }

void put(const std::wstring& path, DWORD type, const std::vector<std::uint8_t>& data) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), entry.c_str(), type, data.data(),
                            static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
}

void remove(const std::wstring& path) { RegDeleteKeyValueW(HKEY_CURRENT_USER, path.c_str(), entry.c_str()); }

// Reads in two calls. The first, with no buffer, learns the type and size. The second fills the
// buffer, which is then trimmed to the size reported. RRF_NOEXPAND keeps expandable strings as
// stored. Any failure, including a missing value, gives nullopt.
std::optional<StoredValue> get(const std::wstring& path) {
  StoredValue value;
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), entry.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                   nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.data.resize(size);
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), entry.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                   value.data.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.data.resize(size);
  return value;
}

// Gives 0 when the key cannot be opened for reading.
DWORD value_count(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD count = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                   nullptr, nullptr);
  RegCloseKey(key);
  return count;
}

// Builds REG_SZ data as stored: each UTF-16 unit becomes two little-endian bytes, followed by a
// two-byte terminator. For example, L"x" gives {0x78, 0, 0, 0}.
std::vector<std::uint8_t> utf16z(std::wstring_view text) {
  std::vector<std::uint8_t> out;
  for (wchar_t unit : text) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  out.insert(out.end(), {0, 0});
  return out;
}

// The error text expected from the store: the system message for code 2 followed by " (os error
// 2)".
std::string not_found_text() {
  return runtime::win32::system_message(ERROR_FILE_NOT_FOUND) + " (os error 2)";
}

struct Registry : testing::Test {
  // The store under test, with its registration name, executable path and arguments, on the
  // current user's registry.
  runtime::autostart::RegistryLaunchAtLogin store{
      LaunchRegistration{"Horalis - 교사용", "C:\\Program Files\\Horalis\\vorn-desktop.exe", {"--hidden"}},
      runtime::win32::current_user_registry()};

  // The Run key may be missing in a fresh prefix; the algorithms never create it.
  void SetUp() override {
    // Creates both keys and clears both entry values, so every test starts with the keys present
    // and nothing set. TearDown leaves the keys.
    create_key(run_key);
    create_key(approval_key);
    remove(run_key);
    remove(approval_key);
  }
  void TearDown() override {
    remove(run_key);
    remove(approval_key);
  }
  bool enabled() {
    // A failing query fails the test with the store's error text and counts as disabled.
    auto answer = store.is_enabled();
    EXPECT_TRUE(answer) << answer.error().text();
    return answer && *answer;
  }
};

TEST_F(Registry, SystemMessageForErrorCode2) {
  const std::string message = runtime::win32::system_message(ERROR_FILE_NOT_FOUND);
  // Windows: "The system cannot find the file specified."; Wine: "File not found."
  EXPECT_TRUE(message == "The system cannot find the file specified." || message == "File not found.")
      << message;
  RecordProperty("error_2_message", message);
  std::cout << "system message for error 2: " << message << '\n';
}

TEST_F(Registry, EnableTwiceWritesOneValueAndTheApproval) {
  const DWORD before = value_count(run_key);
  ASSERT_TRUE(store.enable());
  ASSERT_TRUE(store.enable());
  // The second enable overwrites the first, so the Run key gains exactly one value.
  EXPECT_EQ(value_count(run_key), before + 1);
  auto value = get(run_key);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
  // The command is the quoted executable path followed by the arguments.
  EXPECT_EQ(value->data, utf16z(L"\"C:\\Program Files\\Horalis\\vorn-desktop.exe\" --hidden"));
  auto approval = get(approval_key);
  ASSERT_TRUE(approval);
  EXPECT_EQ(approval->type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(approval->data, approved);
  EXPECT_TRUE(enabled());
}

TEST_F(Registry, WithoutTheApprovalKeyEnableSucceedsAndCreatesNothing) {
  delete_key(approval_key);
  ASSERT_TRUE(store.enable());
  EXPECT_TRUE(enabled());
  HKEY key = nullptr;
  // Opening the approval key still fails, so enable did not create it.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, approval_key.c_str(), 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, WithoutTheRunKeyEveryOperationFailsWithError2) {
  delete_key(run_key);
  auto enabled = store.enable();
  ASSERT_FALSE(enabled);
  EXPECT_EQ(enabled.error().code, 2);
  EXPECT_EQ(enabled.error().text(), not_found_text());
  EXPECT_FALSE(get(approval_key));
  auto disabled = store.disable();
  ASSERT_FALSE(disabled);
  EXPECT_EQ(disabled.error().code, 2);
  auto query = store.is_enabled();
  ASSERT_FALSE(query);
  EXPECT_EQ(query.error().code, 2);
  // Recreates the Run key for TearDown and the tests after.
  create_key(run_key);
}

TEST_F(Registry, DisableWithoutEntryIsRefusedWithError2) {
  auto done = store.disable();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().code, 2);
  EXPECT_EQ(done.error().text(), not_found_text());
  std::cout << "refusal: " << done.error().text() << '\n';
}

TEST_F(Registry, DisableLeavesTheApprovalValueAndEnableOverwritesIt) {
  ASSERT_TRUE(store.enable());
  put(approval_key, REG_BINARY, {3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(enabled());
  ASSERT_TRUE(store.disable());
  // disable deletes the Run value but keeps the approval value written above.
  EXPECT_FALSE(get(run_key));
  ASSERT_TRUE(get(approval_key));
  EXPECT_EQ(get(approval_key)->data[0], 3);
  ASSERT_TRUE(store.enable());
  EXPECT_EQ(get(approval_key)->data, approved);
  EXPECT_TRUE(enabled());
}

TEST_F(Registry, IsEnabledTable) {
  struct Case {
    std::optional<StoredValue> list_value;
    std::optional<std::vector<std::uint8_t>> approval;  // REG_BINARY
    bool enabled;
  };
  const StoredValue command{REG_SZ, utf16z(L"\"x\" --hidden")};
  // REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ count as a command, while REG_DWORD and REG_BINARY do
  // not. Without a Run value, the answer is false whatever the approval holds. Approval data of 8
  // bytes or more that starts with 3 reads as disabled. Shorter or empty data changes nothing.
  const Case cases[] = {
      {std::nullopt, std::nullopt, false},
      {command, std::nullopt, true},
      {StoredValue{REG_EXPAND_SZ, command.data}, std::nullopt, true},
      {StoredValue{REG_MULTI_SZ, utf16z(std::wstring(L"\"x\" --hidden\0", 13))}, std::nullopt, true},
      {StoredValue{REG_DWORD, {1, 0, 0, 0}}, std::nullopt, false},
      {StoredValue{REG_BINARY, command.data}, std::nullopt, false},
      {command, approved, true},
      {command, std::vector<std::uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
      {command, std::vector<std::uint8_t>{3, 0, 0, 0, 0xAA, 0, 0, 0, 0, 0, 0, 0}, false},
      {command, std::vector<std::uint8_t>{3, 0, 0, 0, 0, 0, 0, 0}, false},  // the last 8 hold the 3
      {command, std::vector<std::uint8_t>{3, 1, 1, 1, 1, 1, 1}, true},      // shorter than 8: missing
      {command, std::vector<std::uint8_t>{}, true},
      {std::nullopt, approved, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each row starts from no values, so one row cannot leak into the next.
    remove(run_key);
    remove(approval_key);
    if (cases[i].list_value) put(run_key, cases[i].list_value->type, cases[i].list_value->data);
    if (cases[i].approval) put(approval_key, REG_BINARY, *cases[i].approval);
    auto answer = store.is_enabled();
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(*answer, cases[i].enabled) << i;
  }
}

TEST_F(Registry, ValuesOfAnyLengthAndKoreanNamesRoundTrip) {
  // Writes through the interface with a UTF-8 value name, and get reads it back under the UTF-16
  // entry, so both names must reach the same value.
  auto registry = runtime::win32::current_user_registry();
  auto key = registry->open_key("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                                runtime::autostart::RegistryRight::set_value);
  ASSERT_TRUE(key);
  // 70000 bytes must survive both the write and the read through the interface.
  const std::vector<std::uint8_t> big(70000, 0x5A);
  ASSERT_TRUE((*key)->set_value("Horalis - 교사용", runtime::autostart::reg_binary, big));
  EXPECT_EQ(get(run_key)->data, big);
  auto reader =
      registry->open_key("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", runtime::autostart::RegistryRight::read);
  ASSERT_TRUE(reader);
  auto value = (*reader)->query_value("Horalis - 교사용");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, runtime::autostart::reg_binary);
  EXPECT_EQ(value->data, big);
  // Each right allows only its own operations.
  EXPECT_EQ((*key)->query_value("Horalis - 교사용").error().code, ERROR_ACCESS_DENIED);
  EXPECT_EQ((*reader)->delete_value("Horalis - 교사용").error().code, ERROR_ACCESS_DENIED);
}

}  // namespace
