// Launch at login as an XDG autostart entry, the store Linux uses:
// "<app_identifier>.desktop" in the user's autostart folder, launching the
// quoted executable with the launch arguments.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/launch_at_login.h"
#include "runtime/core/os_error.h"
#include "runtime/support/expected.h"

namespace runtime::autostart {

// $XDG_CONFIG_HOME/autostart when that is an absolute path, otherwise
// $HOME/.config/autostart; none without either.
std::optional<std::filesystem::path> xdg_autostart_dir(
    const std::function<std::optional<std::string>(const char* name)>& environment);

// The desktop entry's text, and its Exec value (quoted per the desktop-entry rules).
std::string desktop_exec_value(const core::LaunchRegistration& registration);
std::string desktop_entry_text(const core::LaunchRegistration& registration);

class XdgLaunchAtLogin : public core::LaunchAtLogin {
 public:
  XdgLaunchAtLogin(core::LaunchRegistration registration, std::filesystem::path autostart_dir,
                   std::string_view app_identifier);

  Expected<void, core::OsError> enable() override;
  Expected<void, core::OsError> disable() override;
  Expected<bool, core::OsError> is_enabled() override;

  const std::filesystem::path& entry_path() const { return entry_path_; }

 private:
  core::LaunchRegistration registration_;
  std::filesystem::path dir_;
  std::filesystem::path entry_path_;
};

// The store Linux uses, with the autostart folder from the process environment.
core::LaunchAtLoginMaker xdg_launch_at_login(std::string app_identifier);

}  // namespace runtime::autostart
