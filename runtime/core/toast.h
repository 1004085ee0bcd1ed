// Toast notifications: the builder the application uses (application id, title
// line, body line, duration, activation handler, show), the toast document it
// builds, and the backend interface ToastSystem that loads and shows a document.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/app_control.h"
#include "runtime/support/expected.h"

namespace runtime::bridge {
class CommandSet;
}

namespace runtime::core {

enum class ToastDuration { short_duration, long_duration };

// A failed show: the HRESULT and the system's description (may be empty).
struct ToastError {
  std::int32_t hresult = 0;
  std::string description;

  // "<description> (0xXXXXXXXX)", or the HRESULT alone when there is no description.
  std::string text() const;
};

// Called when the user activates the toast, on whatever thread the system
// uses, with the activation arguments (none when empty).
using ToastActivationHandler = std::function<void(std::optional<std::string> arguments)>;

class ToastSystem {
 public:
  virtual ~ToastSystem() = default;
  // The major version number of the system (Windows: 10 on Windows 10 and 11).
  virtual std::uint32_t os_major_version() const = 0;
  // Loads the document, creates the notification, attaches `on_activated`,
  // creates the notifier for `app_id` and shows it; the first failure ends it.
  // Called on the event-loop thread.
  virtual Expected<void, ToastError> show(std::string_view document, std::string_view app_id,
                                          ToastActivationHandler on_activated) = 0;
  // The commands of the "notification" command set; none by default.
  virtual std::unique_ptr<bridge::CommandSet> notification_commands(const AppControl& app);
};

// The toast document: eleven lines, the title and body escaped ("&", "<", ">",
// the double quote and the apostrophe), "ToastText04" instead of
// "ToastGeneric" on systems of major version 6 or lower.
std::string toast_document(std::string_view title, const std::optional<std::string>& body,
                           ToastDuration duration, std::uint32_t os_major_version);

class Toast {
 public:
  explicit Toast(std::string app_id);

  Toast& title(std::string text);
  Toast& body(std::string text);
  Toast& duration(ToastDuration duration);
  Toast& on_activated(ToastActivationHandler handler);

  const std::string& app_id() const { return app_id_; }

  // Builds the document, has the backend show it, waits 10 ms whatever the
  // backend gave, and gives that result.
  Expected<void, ToastError> show(const AppControl& app) const;

 private:
  std::string app_id_;
  std::string title_;
  std::optional<std::string> body_;
  ToastDuration duration_ = ToastDuration::short_duration;
  ToastActivationHandler on_activated_;
};

}  // namespace runtime::core
