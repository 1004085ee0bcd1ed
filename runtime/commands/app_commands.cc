/*
 * A command set named "app" that answers name, version and identifier from the application
 * context, and the framework-version query with runtime_version; the context is read on every
 * call.
 */
#include <string>
#include <utility>

#include "runtime/bridge/command_names.h"
#include "runtime/commands/command_sets.h"

namespace runtime::commands {

namespace {

class AppCommands : public bridge::CommandSet {
 public:
  explicit AppCommands(core::AppControl app) : app_(std::move(app)) {}

  std::string_view name() const override { return "app"; }

  bool handle(std::string_view command, bridge::PageCall& call,
              const std::vector<bridge::CommandGrant>&) override {
    const auto& context = app_.context();
    if (command == "name") {
      call.responder.answer(context.package.name);
    } else if (command == "version") {
      // The version object is answered as its string form.
      call.responder.answer(context.package.version.to_string());
    } else if (command == "identifier") {
      call.responder.answer(context.config.app_identifier);
    } else if (command == bridge::framework_version_command) {
      call.responder.answer(std::string(runtime_version));
    } else {
      // Any other name returns false with the responder untouched, so the dispatcher refuses it as
      // not found.
      return false;
    }
    return true;
  }

 private:
  core::AppControl app_;
};

}  // namespace

std::unique_ptr<bridge::CommandSet> make_app_commands(core::AppControl app) {
  return std::make_unique<AppCommands>(std::move(app));
}

}  // namespace runtime::commands
