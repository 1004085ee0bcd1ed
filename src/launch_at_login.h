// Launch at login, the two stores behind the "autostart" commands:
// - the Windows start-up list, over a small interface to the current user's
//   registry (UserRegistry) that the Win32 build implements and tests fake;
// - the XDG autostart entry Linux uses: "<app_identifier>.desktop" in the
//   user's autostart folder, launching the quoted executable with the launch
//   arguments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/launch_at_login.h"
#include "runtime/core/os_error.h"
#include "runtime/support/expected.h"

namespace shell {

// ---------------------------------------------------------------- registry

inline constexpr std::string_view startup_list_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view startup_approval_key =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

enum class RegistryRight { set_value, read };  // KEY_SET_VALUE, KEY_READ

// Registry value types, by their Windows numbers.
inline constexpr std::uint32_t reg_sz = 1;
inline constexpr std::uint32_t reg_expand_sz = 2;
inline constexpr std::uint32_t reg_binary = 3;
inline constexpr std::uint32_t reg_dword = 4;
inline constexpr std::uint32_t reg_multi_sz = 7;

struct RegistryValue {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

// An open key; closed when destroyed. Errors carry the Windows error code and
// the system's message for it.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  virtual runtime::Expected<void, runtime::core::OsError> set_value(std::string_view name, std::uint32_t type,
                                                                    std::span<const std::uint8_t> data) = 0;
  virtual runtime::Expected<void, runtime::core::OsError> delete_value(std::string_view name) = 0;
  virtual runtime::Expected<RegistryValue, runtime::core::OsError> query_value(std::string_view name) = 0;
};

// HKEY_CURRENT_USER. Names and paths are UTF-8.
class UserRegistry {
 public:
  virtual ~UserRegistry() = default;
  // Opens an existing key with the right; never creates one.
  virtual runtime::Expected<std::unique_ptr<RegistryKey>, runtime::core::OsError> open_key(
      std::string_view path, RegistryRight right) = 0;
};

// Text as REG_SZ data: UTF-16LE with its terminating zero.
std::vector<std::uint8_t> registry_string_data(std::string_view utf8);
// The quoted executable path, a space, the launch arguments joined by spaces.
std::string launch_command_line(const runtime::core::LaunchRegistration& registration);

class RegistryLaunchAtLogin : public runtime::core::LaunchAtLogin {
 public:
  RegistryLaunchAtLogin(runtime::core::LaunchRegistration registration,
                        std::shared_ptr<UserRegistry> registry);

  runtime::Expected<void, runtime::core::OsError> enable() override;
  runtime::Expected<void, runtime::core::OsError> disable() override;
  runtime::Expected<bool, runtime::core::OsError> is_enabled() override;

 private:
  runtime::core::LaunchRegistration registration_;
  std::shared_ptr<UserRegistry> registry_;
};

// ---------------------------------------------------------------- XDG

// $XDG_CONFIG_HOME/autostart when that is an absolute path, otherwise
// $HOME/.config/autostart; none without either.
std::optional<std::filesystem::path> xdg_autostart_dir(
    const std::function<std::optional<std::string>(const char* name)>& environment);

// The desktop entry's text, and its Exec value (quoted per the desktop-entry rules).
std::string desktop_exec_value(const runtime::core::LaunchRegistration& registration);
std::string desktop_entry_text(const runtime::core::LaunchRegistration& registration);

class XdgLaunchAtLogin : public runtime::core::LaunchAtLogin {
 public:
  XdgLaunchAtLogin(runtime::core::LaunchRegistration registration, std::filesystem::path autostart_dir,
                   std::string_view app_identifier);

  runtime::Expected<void, runtime::core::OsError> enable() override;
  runtime::Expected<void, runtime::core::OsError> disable() override;
  runtime::Expected<bool, runtime::core::OsError> is_enabled() override;

  const std::filesystem::path& entry_path() const { return entry_path_; }

 private:
  runtime::core::LaunchRegistration registration_;
  std::filesystem::path dir_;
  std::filesystem::path entry_path_;
};

// The store Linux uses, with the autostart folder from the process environment.
runtime::core::LaunchAtLoginMaker xdg_launch_at_login(std::string app_identifier);

}  // namespace shell
