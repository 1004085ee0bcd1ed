/*
 * Writes, removes and checks a launch-at-login entry in the current user's start-up list through
 * the UserRegistry interface. enable stores the quoted command line as UTF-16LE string data under
 * the entry name, then writes an approval value when the approval key exists. disable removes only
 * the start-up list value. is_enabled needs a string-typed list value plus an approval value that
 * is absent, too short, or ends in eight zero bytes.
 */
#include "runtime/autostart/registry_store.h"

#include <utility>

#include "runtime/support/utf8.h"

namespace runtime::autostart {

using runtime::Expected;
using runtime::unexpected;
using runtime::core::LaunchRegistration;
using runtime::core::os_error_from_errno;
using runtime::core::OsError;

namespace {

// Emits one UTF-16 code unit, low byte first; callers pass values up to 0xFFFF, so the second byte
// holds all the rest.
void put_unit(std::vector<std::uint8_t>& out, std::uint32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

}  // namespace

std::vector<std::uint8_t> registry_string_data(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto cp = static_cast<std::uint32_t>(support::next_code_point(utf8, i));
    // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // 0xD800 + 0x3D = 0xD83D, then 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      put_unit(out, 0xD800 + ((cp - 0x10000) >> 10));
      put_unit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put_unit(out, cp);
    }
  }
  put_unit(out, 0);
  return out;
}

std::string launch_command_line(const LaunchRegistration& registration) {
  std::string line = "\"" + registration.exe_path + "\" ";
  for (std::size_t i = 0; i < registration.launch_args.size(); ++i) {
    if (i > 0) line += ' ';
    line += registration.launch_args[i];
  }
  return line;
}

RegistryLaunchAtLogin::RegistryLaunchAtLogin(LaunchRegistration registration,
                                             std::shared_ptr<UserRegistry> registry)
    : registration_(std::move(registration)), registry_(std::move(registry)) {}

Expected<void, OsError> RegistryLaunchAtLogin::enable() {
  auto list = registry_->open_key(startup_list_key, RegistryRight::set_value);
  if (!list) return unexpected(std::move(list).error());
  const auto command = registry_string_data(launch_command_line(registration_));
  if (auto set = (*list)->set_value(registration_.entry_name, reg_sz, command); !set) {
    return unexpected(std::move(set).error());
  }
  auto approval = registry_->open_key(startup_approval_key, RegistryRight::set_value);
  // The approval key is only opened, never created, so when it is missing enable still succeeds
  // with just the start-up value written.
  if (!approval) return {};
  // The last eight bytes are zero, which is exactly what is_enabled reads back as approved.
  static constexpr std::uint8_t approved[12] = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (auto set = (*approval)->set_value(registration_.entry_name, reg_binary, approved); !set) {
    return unexpected(std::move(set).error());
  }
  return {};
}

Expected<void, OsError> RegistryLaunchAtLogin::disable() {
  auto list = registry_->open_key(startup_list_key, RegistryRight::set_value);
  if (!list) return unexpected(std::move(list).error());
  if (auto deleted = (*list)->delete_value(registration_.entry_name); !deleted) {
    return unexpected(std::move(deleted).error());
  }
  return {};
}

Expected<bool, OsError> RegistryLaunchAtLogin::is_enabled() {
  auto list = registry_->open_key(startup_list_key, RegistryRight::read);
  if (!list) return unexpected(std::move(list).error());
  // A failed query, such as a missing value, counts as not registered rather than as an error.
  auto value = (*list)->query_value(registration_.entry_name);
  const bool registered =
      value && (value->type == reg_sz || value->type == reg_expand_sz || value->type == reg_multi_sz);

  std::optional<bool> approved;  // none: missing
  // Any failure opening the approval key or reading its value leaves approved unset. Only the
  // final eight bytes of a value decide it, and a value shorter than eight bytes is ignored.
  if (auto approval = registry_->open_key(startup_approval_key, RegistryRight::read)) {
    auto data = (*approval)->query_value(registration_.entry_name);
    if (data && data->data.size() >= 8) {
      approved = true;
      for (std::size_t i = data->data.size() - 8; i < data->data.size(); ++i) {
        if (data->data[i] != 0) approved = false;
      }
    }
  }
  // With no approval value, a registered entry counts as enabled.
  return registered && approved.value_or(true);
}

}  // namespace runtime::autostart
