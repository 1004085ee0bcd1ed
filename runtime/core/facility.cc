#include "runtime/core/facility.h"

#include <string>

#include "runtime/core/platform.h"

namespace runtime::core {

namespace {

// A command set that has no commands yet.
class EmptyCommandSet : public bridge::CommandSet {
 public:
  explicit EmptyCommandSet(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  bool handle(std::string_view, bridge::PageCall&, const std::vector<bridge::CommandGrant>&) override {
    return false;
  }

 private:
  std::string name_;
};

}  // namespace

Status NotificationFacility::initialize(FacilityContext& context) {
  std::unique_ptr<bridge::CommandSet> commands;
  if (context.platform.toasts) commands = context.platform.toasts->notification_commands(context.app);
  if (!commands) commands = std::make_unique<EmptyCommandSet>("notification");
  context.command_sets.add(std::move(commands));
  return {};
}

}  // namespace runtime::core
