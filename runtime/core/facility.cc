/*
 * Sets up the notification facility: the toast backend's command set when it offers one, otherwise
 * an empty set under the same name.
 */
#include "runtime/core/facility.h"

#include <string>

#include "runtime/core/platform.h"

namespace runtime::core {

Status NotificationFacility::initialize(FacilityContext& context) {
  std::unique_ptr<bridge::CommandSet> commands;
  if (context.platform.toasts) commands = context.platform.toasts->notification_commands(context.app);
  if (!commands) commands = bridge::make_command_set_without_commands("notification");
  context.command_sets.add(std::move(commands));
  return {};
}

}  // namespace runtime::core
