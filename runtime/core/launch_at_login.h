// Launch at login: the registration a facility holds (LaunchRegistration), the
// store that enables, disables and queries it (LaunchAtLogin, implemented per
// system), and the facility that fills the registration at start-up and
// serves the "autostart" command set (enable, disable, is_enabled) on the
// runtime's worker thread. A failure refuses the call with
// "<system message> (os error <code>)".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/facility.h"
#include "runtime/core/os_error.h"
#include "runtime/support/expected.h"

namespace runtime::core {

struct LaunchRegistration {
  std::string entry_name;                // the entry's name: the package name unless given
  std::string exe_path;                  // the running executable, resolved once
  std::vector<std::string> launch_args;  // passed to the program at login
};

class LaunchAtLogin {
 public:
  virtual ~LaunchAtLogin() = default;
  virtual Expected<void, OsError> enable() = 0;
  virtual Expected<void, OsError> disable() = 0;
  virtual Expected<bool, OsError> is_enabled() = 0;
};

using LaunchAtLoginMaker = std::function<std::unique_ptr<LaunchAtLogin>(const LaunchRegistration&)>;

// How the program is launched on systems that distinguish it; not used on
// Windows and Linux.
enum class LaunchMode { launch_agent, app_bundle };

class AutostartFacility : public Facility {
 public:
  AutostartFacility(std::vector<std::string> launch_args, LaunchMode mode = LaunchMode::launch_agent,
                    std::optional<std::string> entry_name = {});

  std::string_view name() const override { return "autostart"; }
  Status initialize(FacilityContext& context) override;

  // Filled by initialize().
  const LaunchRegistration& registration() const { return registration_; }

 private:
  std::vector<std::string> launch_args_;
  LaunchMode mode_;
  std::optional<std::string> entry_name_;
  LaunchRegistration registration_;
};

// The "autostart" command set over a store, for the facility and for tests.
std::unique_ptr<bridge::CommandSet> make_autostart_commands(AppControl app,
                                                            std::shared_ptr<LaunchAtLogin> store);

}  // namespace runtime::core
