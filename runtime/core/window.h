// Windows and their web views: the backend interfaces (NativeWindow,
// NativeWebView, WindowSystem, and the WindowEventSink through which a backend
// reports), and the runtime's handles Window and WebView.
//
// The runtime calls backend objects on the event-loop thread only. A Window
// handle may be used from any thread: off the loop thread its actions are
// queued to the loop and not awaited, its queries are run there and awaited.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bridge/page_call.h"
#include "runtime/context/window_settings.h"
#include "runtime/core/app_control.h"
#include "runtime/core/geometry.h"
#include "runtime/support/expected.h"

namespace runtime::core {

enum class PageLoadPhase { started, finished };

// An event of a window, as window-event hooks see it. A close request can be
// refused by any hook.
class WindowEvent {
 public:
  enum class Kind { close_requested, destroyed, focused, unfocused, moved, resized, scale_factor_changed };

  explicit WindowEvent(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  bool is_close_requested() const { return kind_ == Kind::close_requested; }
  void prevent_close() { prevented_ = true; }
  bool close_prevented() const { return prevented_; }

 private:
  Kind kind_;
  bool prevented_ = false;
};

class NativeWebView {
 public:
  virtual ~NativeWebView() = default;
  // The current top-level page URL as the engine reports it.
  virtual Expected<std::string, std::string> url() const = 0;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  // The monitor that holds the largest part of the window (or the nearest), or none.
  virtual Expected<std::optional<Monitor>, std::string> current_monitor() const = 0;
  // With frame and title bar.
  virtual Expected<PhysicalSize, std::string> outer_size() const = 0;
  // Sizes the content area; the logical size becomes pixels with the window's
  // own scale factor, rounded to the nearest pixel.
  virtual Status set_size(LogicalSize size) = 0;
  // Places the window in the middle of its current monitor.
  virtual Status center() = 0;
  virtual Status unminimize() = 0;
  virtual Status show() = 0;
  virtual Status set_focus() = 0;
  virtual Status hide() = 0;
};

// What a backend reports about the windows it created. Every call on the
// event-loop thread.
class WindowEventSink {
 public:
  virtual ~WindowEventSink() = default;
  // The user asks to close the window; gives true when it may close (no
  // window-event hook refused it). After closing, report Kind::destroyed.
  virtual bool close_requested(std::string_view window_label) = 0;
  virtual void window_event(std::string_view window_label, WindowEvent::Kind kind) = 0;
  // A navigation's page starts loading (started) or the navigation completed,
  // successfully or not (finished). `url` as the engine reports it.
  virtual void page_load(std::string_view webview_label, std::string_view url, PageLoadPhase phase) = 0;
  // A call of page script, with the page URL and the labels as the engine reports them.
  virtual void page_call(bridge::PageCall call) = 0;
};

struct WindowRequest {
  const context::WindowSettings& settings;         // label, URL, size, visibility, ...
  std::string_view bridge_key;                     // the run's key, for the page script only
  std::span<const std::string_view> page_scripts;  // injected into the top frame at document start
  WindowEventSink& events;
};

// A created window with its one web view, both labelled settings.label.
struct CreatedWindow {
  std::unique_ptr<NativeWindow> window;
  std::unique_ptr<NativeWebView> webview;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual Expected<CreatedWindow, std::string> create_window(const WindowRequest& request) = 0;
};

namespace detail {
struct WindowRecord;
struct WebViewRecord;
}  // namespace detail

class WebView;

class Window {
 public:
  Window(AppControl app, std::shared_ptr<detail::WindowRecord> record);

  const std::string& label() const;
  const AppControl& app() const { return app_; }
  std::vector<WebView> webviews() const;

  Expected<std::optional<Monitor>, std::string> current_monitor() const;
  Expected<PhysicalSize, std::string> outer_size() const;
  Status set_size(LogicalSize size) const;
  Status center() const;
  Status unminimize() const;
  Status show() const;
  Status set_focus() const;
  Status hide() const;

 private:
  AppControl app_;
  std::shared_ptr<detail::WindowRecord> record_;
};

class WebView {
 public:
  WebView(AppControl app, std::shared_ptr<detail::WebViewRecord> record);

  const std::string& label() const;
  const AppControl& app() const { return app_; }
  // The window that holds it, or none once that window is gone.
  std::optional<Window> window() const;
  Expected<std::string, std::string> url() const;

 private:
  AppControl app_;
  std::shared_ptr<detail::WebViewRecord> record_;
};

}  // namespace runtime::core
