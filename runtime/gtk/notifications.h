// Toasts over libnotify: the toast document is loaded with libxml2 (a
// document that does not load is refused with 0xC00CE508 and the parser's
// description), its first and second text elements become the summary and
// body, the application id becomes the notification's application name, and
// a "default" action calls the activation handler. libnotify's failures are
// refused with E_FAIL (0x80004005) and its message. A shown notification is
// kept until the server reports it closed, so that its action still arrives.
#pragma once

#include <libnotify/notify.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "runtime/core/toast.h"

namespace runtime::gtk {

inline constexpr std::int32_t xml_load_error = static_cast<std::int32_t>(0xC00CE508u);
inline constexpr std::int32_t e_fail = static_cast<std::int32_t>(0x80004005u);

struct ToastText {
  std::string title;
  std::optional<std::string> body;
};

// The title and body of a toast document, or the load error.
Expected<ToastText, core::ToastError> read_toast_document(std::string_view document);

class LibnotifyToasts : public core::ToastSystem {
 public:
  LibnotifyToasts() = default;
  ~LibnotifyToasts() override;
  LibnotifyToasts(const LibnotifyToasts&) = delete;
  LibnotifyToasts& operator=(const LibnotifyToasts&) = delete;

  std::uint32_t os_major_version() const override { return 10; }
  Expected<void, core::ToastError> show(std::string_view document, std::string_view app_id,
                                        core::ToastActivationHandler on_activated) override;
  std::unique_ptr<bridge::CommandSet> notification_commands(const core::AppControl& app) override;

 private:
  static void on_closed(NotifyNotification* notification, gpointer data);

  std::set<NotifyNotification*> shown_;  // a reference held on each
};

}  // namespace runtime::gtk
