// Launch at login in the Windows start-up list: the registry values and the
// enable, disable and query algorithms, over a small interface to the current
// user's registry (UserRegistry) that the Win32 build implements and tests fake.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/launch_at_login.h"
#include "runtime/core/os_error.h"
#include "runtime/support/expected.h"

namespace runtime::autostart {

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
  virtual Expected<void, core::OsError> set_value(std::string_view name, std::uint32_t type,
                                                  std::span<const std::uint8_t> data) = 0;
  virtual Expected<void, core::OsError> delete_value(std::string_view name) = 0;
  virtual Expected<RegistryValue, core::OsError> query_value(std::string_view name) = 0;
};

// HKEY_CURRENT_USER. Names and paths are UTF-8.
class UserRegistry {
 public:
  virtual ~UserRegistry() = default;
  // Opens an existing key with the right; never creates one.
  virtual Expected<std::unique_ptr<RegistryKey>, core::OsError> open_key(std::string_view path,
                                                                         RegistryRight right) = 0;
};

// Text as REG_SZ data: UTF-16LE with its terminating zero.
std::vector<std::uint8_t> registry_string_data(std::string_view utf8);
// The quoted executable path, a space, the launch arguments joined by spaces.
std::string launch_command_line(const core::LaunchRegistration& registration);

class RegistryLaunchAtLogin : public core::LaunchAtLogin {
 public:
  RegistryLaunchAtLogin(core::LaunchRegistration registration, std::shared_ptr<UserRegistry> registry);

  Expected<void, core::OsError> enable() override;
  Expected<void, core::OsError> disable() override;
  Expected<bool, core::OsError> is_enabled() override;

 private:
  core::LaunchRegistration registration_;
  std::shared_ptr<UserRegistry> registry_;
};

}  // namespace runtime::autostart
