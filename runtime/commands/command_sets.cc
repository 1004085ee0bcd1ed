#include "runtime/commands/command_sets.h"

#include <string>
#include <utility>
#include <vector>

namespace runtime::commands {

namespace {

// A set whose commands are not implemented on this runtime.
class UnimplementedSet : public bridge::CommandSet {
 public:
  explicit UnimplementedSet(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  bool handle(std::string_view, bridge::PageCall&, const std::vector<bridge::CommandGrant>&) override {
    return false;
  }

 private:
  std::string name_;
};

}  // namespace

Status register_builtin_command_sets(const core::AppControl& app, bridge::CommandSetRegistry& registry) {
  registry.add(make_app_commands(app));
  for (const char* name : {"event", "image", "menu", "path", "resources", "tray", "webview"}) {
    registry.add(std::make_unique<UnimplementedSet>(name));
  }
  registry.add(make_window_commands(app));
  return {};
}

}  // namespace runtime::commands
