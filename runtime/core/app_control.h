// AppControl: the cheap, copyable handle to the running application that hooks
// and commands get: windows and web views by label, tray icons by id, the
// StateStore, the application context, exit with a code, and the fatal end of
// the process from inside a callback. Callable from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/context/app_context.h"
#include "runtime/core/os_error.h"
#include "runtime/core/state_store.h"
#include "runtime/support/expected.h"

namespace runtime::core {

class Window;
class WebView;
class TrayIcon;

namespace detail {
class AppState;
}

class AppControl {
 public:
  explicit AppControl(std::shared_ptr<detail::AppState> state);

  std::optional<Window> get_window(std::string_view label) const;
  std::optional<WebView> get_webview(std::string_view label) const;
  std::optional<TrayIcon> tray_by_id(std::string_view id) const;
  // Takes the icon out of the runtime's keeping; it leaves the notification
  // area when its last handle is released.
  std::optional<TrayIcon> remove_tray_by_id(std::string_view id) const;

  StateStore& state() const;
  const context::AppContext& context() const;

  // Asks the event loop to end with `code`. Always queued, also on the loop
  // thread; the loop then removes the tray icons, hides the windows and ends.
  // When the loop cannot take the request, the same clean-up runs at once and
  // the process ends with `code`.
  void exit(int code) const;

  // Ends the run with exit code 101 after the current callback; the first
  // message is written to the diagnostics stream by the thread that runs the
  // loop. For fatal failures inside hooks.
  void fail(std::string message) const;

  bool is_loop_thread() const;
  // Queues work to the event loop; false when the loop can no longer take it.
  bool run_on_loop(std::function<void()> task) const;
  // Runs work on the runtime's worker thread, off the event loop.
  void spawn(std::function<void()> work) const;

  // The full path of the running executable, as the system reports it now.
  Expected<std::string, OsError> current_exe() const;

  detail::AppState& internals() const { return *state_; }
  const std::shared_ptr<detail::AppState>& shared_internals() const { return state_; }

 private:
  std::shared_ptr<detail::AppState> state_;
};

}  // namespace runtime::core
