// FakeDesktop: a platform for the runtime core that tests drive. It hands out
// a fake event loop, windows with web views and a monitor, menus, a tray,
// toasts and a launch-at-login store, and records every operation made on
// them, in order, in one log.
//
// The event loop runs on the test's thread: it runs posted work first and,
// when none is left, the next scripted step (then()); with neither left it
// ends with idle_exit_code. Steps act as the user or the web engine would:
// close requests, page loads, page calls, menu choices, tray events, toast
// clicks.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/bridge/page_call.h"
#include "runtime/core/app_control.h"
#include "runtime/core/geometry.h"
#include "runtime/core/launch_at_login.h"
#include "runtime/core/platform.h"
#include "runtime/core/toast.h"
#include "runtime/core/tray.h"
#include "runtime/core/window.h"

namespace fakes {

class FakeEventLoop;
class FakeWindow;
class FakeWebView;
class FakeTray;

struct ShownToast {
  std::string document;
  std::string app_id;
  runtime::core::ToastActivationHandler on_activated;
};

class FakeDesktop {
 public:
  static constexpr int idle_exit_code = -1;

  FakeDesktop();
  ~FakeDesktop();
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  // ---- set-up, before the run
  std::optional<runtime::core::Monitor> monitor;  // 1920 x 1080 at 1.0 unless changed
  runtime::core::PhysicalSize outer_size{1616, 1039};
  std::uint32_t os_major_version = 10;
  runtime::Expected<std::string, runtime::core::OsError> exe_path = std::string("/opt/vorn/vorn-desktop");
  std::optional<std::string> platform_error;  // the factory fails with it
  std::optional<runtime::core::ToastError> toast_error;
  std::optional<runtime::core::OsError> launch_error;
  bool refuse_posts = false;
  // Operations to fail, by key: "window.create", "window.current_monitor",
  // "window.outer_size", "window.set_size", "window.center", "window.unminimize",
  // "window.show", "window.set_focus", "window.hide", "menu.text_item:<id>",
  // "menu.separator", "menu.menu", "menu.set_text", "tray.create", "tray.set_tooltip".
  std::set<std::string> failing;

  runtime::core::PlatformFactory factory();
  void then(std::function<void()> step);

  // ---- during the run (inside steps)
  runtime::core::AppControl app() const;
  bool is_loop_thread() const;
  // Blocks until work has been posted to the loop (from another thread).
  void wait_for_post();
  // The user asks to close the window; gives whether it closed.
  bool request_close(const std::string& window_label);
  // A navigation of the web view to `url`: its page load started, then finished.
  void navigate(const std::string& webview_label, const std::string& url);
  // A call of page script; its reply is appended to replies().
  void call(const std::string& webview_label, const std::string& command, runtime::bridge::CallArgs args,
            std::optional<std::string> bridge_key = {});
  void choose_menu_item(const std::string& item_id);
  void tray_event(runtime::core::TrayIconEvent event);
  // Clicks shown toast `index` on a thread of its own and waits for that thread.
  void activate_toast(std::size_t index);

  // ---- observation
  std::vector<std::string> log() const;
  std::size_t log_size() const;
  std::vector<std::string> log_since(std::size_t mark) const;
  std::vector<runtime::bridge::Reply> replies() const;
  // Waits (up to a few seconds) until `count` replies have come.
  bool wait_for_replies(std::size_t count) const;
  std::vector<ShownToast> toasts() const;
  std::optional<runtime::core::LaunchRegistration> launch_registration() const;
  bool launch_enabled() const;
  std::string bridge_key() const;

  // ---- for the fakes
  void record(std::string line);
  bool should_fail(const std::string& key) const;
  runtime::Status failure_or_ok(const std::string& key);

 private:
  friend class FakeEventLoop;
  friend class FakeWindowSystem;
  friend class FakeMenuSystem;
  friend class FakeTraySystem;
  friend class FakeToastSystem;
  friend class FakeLaunchStore;
  friend class FakeWindow;
  friend class FakeWebView;

  std::thread::id loop_thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> log_;
  std::deque<std::function<void()>> queue_;
  std::deque<std::function<void()>> steps_;
  std::vector<runtime::bridge::Reply> replies_;
  std::vector<ShownToast> toasts_;
  std::optional<runtime::core::LaunchRegistration> launch_registration_;
  bool launch_enabled_ = false;
  bool running_ = false;
  bool loop_ended_ = false;
  std::optional<int> stop_code_;
  std::optional<runtime::core::AppControl> app_;
  std::string bridge_key_;
  std::map<std::string, FakeWebView*> webviews_;
  runtime::core::WindowEventSink* window_events_ = nullptr;
  std::function<void(std::string)> menu_handler_;
  std::function<void(runtime::core::TrayIconEvent)> tray_handler_;
};

// A tray icon event with its defaults (id "main").
runtime::core::TrayIconEvent click(runtime::core::MouseButton button, runtime::core::MouseButtonState state);
runtime::core::TrayIconEvent tray_event_of(runtime::core::TrayIconEvent::Kind kind);

}  // namespace fakes
