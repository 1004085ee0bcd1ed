// Facilities: parts an application registers with the builder, initialised
// when the application is built. A facility may add command sets.
#pragma once

#include <string_view>

#include "runtime/bridge/dispatch.h"
#include "runtime/core/app_control.h"
#include "runtime/support/expected.h"

namespace runtime::core {

struct Platform;

struct FacilityContext {
  AppControl app;
  Platform& platform;
  bridge::CommandSetRegistry& command_sets;
};

class Facility {
 public:
  virtual ~Facility() = default;
  virtual std::string_view name() const = 0;
  virtual Status initialize(FacilityContext& context) = 0;
};

// The notification facility: adds the "notification" command set, whose
// commands the toast backend provides (none when it has none).
class NotificationFacility : public Facility {
 public:
  std::string_view name() const override { return "notification"; }
  Status initialize(FacilityContext& context) override;
};

}  // namespace runtime::core
