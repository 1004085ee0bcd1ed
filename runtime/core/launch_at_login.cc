/*
 * Serves the autostart commands and sets up their store. The facility resolves the executable path
 * and entry name into its registration, asks the platform's maker for a store built from it, and
 * registers a command set over that store. Each accepted call is answered later from spawned work,
 * so handle() returns before the store is touched.
 */
#include "runtime/core/launch_at_login.h"

#include <utility>

#include "runtime/core/platform.h"

namespace runtime::core {

namespace {

class AutostartCommands : public bridge::CommandSet {
 public:
  AutostartCommands(AppControl app, std::shared_ptr<LaunchAtLogin> store)
      : app_(std::move(app)), store_(std::move(store)) {}

  std::string_view name() const override { return "autostart"; }

  bool handle(std::string_view command, bridge::PageCall& call,
              const std::vector<bridge::CommandGrant>&) override {
    enum class Op { enable, disable, is_enabled };
    Op op;
    if (command == "enable") {
      op = Op::enable;
    } else if (command == "disable") {
      op = Op::disable;
    } else if (command == "is_enabled") {
      op = Op::is_enabled;
    } else {
      // Any other command name gives false, with the call's responder left in place.
      return false;
    }
    // The responder moves into a shared_ptr so the closure handed to spawn can be copied whatever
    // the Responder's own copy rules; the store is shared the same way.
    auto responder = std::make_shared<bridge::Responder>(std::move(call.responder));
    app_.spawn([store = store_, responder, op] {
      switch (op) {
        case Op::enable:
        case Op::disable: {
          // Enable and disable share one path: they answer null on success and refuse with the
          // error's text otherwise.
          auto done = op == Op::enable ? store->enable() : store->disable();
          if (done) {
            responder->answer(nullptr);
          } else {
            responder->refuse(done.error().text());
          }
          return;
        }
        case Op::is_enabled: {
          auto enabled = store->is_enabled();
          if (enabled) {
            responder->answer(*enabled);
          } else {
            responder->refuse(enabled.error().text());
          }
          return;
        }
      }
    });
    return true;
  }

 private:
  AppControl app_;
  std::shared_ptr<LaunchAtLogin> store_;
};

}  // namespace

std::unique_ptr<bridge::CommandSet> make_autostart_commands(AppControl app,
                                                            std::shared_ptr<LaunchAtLogin> store) {
  return std::make_unique<AutostartCommands>(std::move(app), std::move(store));
}

AutostartFacility::AutostartFacility(std::vector<std::string> launch_args, LaunchMode mode,
                                     std::optional<std::string> entry_name)
    : launch_args_(std::move(launch_args)), mode_(mode), entry_name_(std::move(entry_name)) {}

Status AutostartFacility::initialize(FacilityContext& context) {
  (void)mode_;
  auto exe = context.app.current_exe();
  // The path is resolved before the store is looked for, so a failing path lookup is reported even
  // on systems without a store.
  if (!exe) return unexpected("failed to get the current executable path: " + exe.error().text());
  // With no entry name given and a package named "notes", the entry is "notes".
  registration_.entry_name = entry_name_.value_or(context.app.context().package.name);
  registration_.exe_path = std::move(*exe);
  registration_.launch_args = launch_args_;
  if (!context.platform.launch_at_login)
    return unexpected(std::string("no launch-at-login store on this system"));
  // The maker's unique_ptr becomes a shared_ptr, so the command set and each spawned call can keep
  // the store alive.
  std::shared_ptr<LaunchAtLogin> store = context.platform.launch_at_login(registration_);
  if (!store) return unexpected(std::string("the launch-at-login store could not be opened"));
  context.command_sets.add(make_autostart_commands(context.app, std::move(store)));
  return {};
}

}  // namespace runtime::core
