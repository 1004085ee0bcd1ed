// Inside the runtime core: the state of one running application behind every
// AppControl, and the records behind the window, web view, menu and tray
// handles. Not for backends or applications.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/bridge/dispatch.h"
#include "runtime/context/app_context.h"
#include "runtime/core/app.h"
#include "runtime/core/platform.h"
#include "runtime/core/state_store.h"

namespace runtime::core::detail {

inline constexpr std::string_view loop_gone_text = "the event loop no longer takes work";

struct WindowRecord {
  std::string label;
  std::unique_ptr<NativeWindow> native;  // loop thread only; null once the window is gone
  std::vector<std::string> webview_labels;
};

struct WebViewRecord {
  std::string label;
  std::string window_label;
  std::unique_ptr<NativeWebView> native;  // loop thread only
};

struct MenuEntryRecord {
  std::string id;  // empty for a separator
  std::unique_ptr<NativeMenuEntry> native;
  NativeMenuItem* item = nullptr;  // `native` when it is a text item
  std::weak_ptr<AppState> app;
};

struct MenuRecord {
  std::vector<std::shared_ptr<MenuEntryRecord>> entries;
  std::unique_ptr<NativeMenu> native;  // released before its entries
};

struct TrayRecord {
  std::string id;
  std::shared_ptr<MenuRecord> menu;
  std::unique_ptr<NativeTray> native;  // loop thread only; null once removed; goes before its menu
  TrayIconHook icon_hook;
  std::weak_ptr<AppState> app;
};

struct Hooks {
  CommandHook command;
  SetupHook setup;
  PageLoadHook page_load;
  std::vector<WindowEventHook> window_events;
};

// One worker thread that runs spawned work in order; started on first use.
class Worker {
 public:
  ~Worker();
  void spawn(std::function<void()> work);
  // Runs what is queued, then ends the thread; later work is dropped.
  void join();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

class AppState : public WindowEventSink, public std::enable_shared_from_this<AppState> {
 public:
  AppState(context::AppContext context, Hooks hooks, std::ostream& diagnostics, std::string run_key);
  ~AppState() override;

  AppControl control() { return AppControl(shared_from_this()); }
  const context::AppContext& context() const { return context_; }
  StateStore& store() { return store_; }
  Platform& platform() { return platform_; }
  bridge::CommandSetRegistry& command_sets() { return command_sets_; }
  std::ostream& diagnostics() { return diagnostics_; }

  // Building and running.
  void install_platform(Platform platform);
  void connect_menu_and_tray_events();
  void keep_facilities(std::vector<std::unique_ptr<Facility>> facilities);
  int run_loop();
  void first_event();
  std::optional<std::string> fatal_message() const;
  void teardown();

  // The event loop.
  bool post(EventLoop::Task task);
  bool is_loop_thread() const;
  void stop_loop(int code);

  // Runs `fn` on the loop thread and gives its result; at once when already
  // there. R is an Expected with a text error.
  template <class R>
  R await_on_loop(std::function<R()> fn);

  void request_exit(int code);
  void fail(std::string message);
  bool failed() const;
  void spawn(std::function<void()> work) { worker_.spawn(std::move(work)); }

  // Tables, guarded for use from any thread.
  std::shared_ptr<WindowRecord> find_window(std::string_view label) const;
  std::shared_ptr<WebViewRecord> find_webview(std::string_view label) const;
  std::shared_ptr<TrayRecord> find_tray(std::string_view id) const;
  std::shared_ptr<TrayRecord> take_tray(std::string_view id);
  void add_tray(std::shared_ptr<TrayRecord> tray);
  void add_menu_hook(MenuEventHook hook);

  // WindowEventSink.
  bool close_requested(std::string_view window_label) override;
  void window_event(std::string_view window_label, WindowEvent::Kind kind) override;
  void page_load(std::string_view webview_label, std::string_view url, PageLoadPhase phase) override;
  void page_call(bridge::PageCall call) override;

 private:
  Expected<void, std::string> create_window(const context::WindowSettings& settings);
  void deliver_menu_event(const std::string& item_id);
  void deliver_tray_event(const TrayIconEvent& event);
  void exit_cleanup();

  context::AppContext context_;
  Hooks hooks_;
  std::ostream& diagnostics_;
  std::string run_key_;
  StateStore store_;
  Platform platform_;
  bridge::CommandSetRegistry command_sets_;
  std::vector<std::unique_ptr<Facility>> facilities_;
  Worker worker_;

  mutable std::mutex mutex_;  // guards everything below
  std::shared_ptr<EventLoop> loop_;
  std::map<std::string, std::shared_ptr<WindowRecord>, std::less<>> windows_;
  std::map<std::string, std::shared_ptr<WebViewRecord>, std::less<>> webviews_;
  std::vector<std::shared_ptr<TrayRecord>> trays_;
  std::vector<MenuEventHook> menu_hooks_;
  std::optional<std::string> fatal_;
  bool setup_done_ = false;
};

template <class R>
R AppState::await_on_loop(std::function<R()> fn) {
  if (is_loop_thread()) return fn();

  struct Outcome {
    std::mutex mutex;
    std::condition_variable done_signal;
    std::optional<R> result;
    bool done = false;
  };
  // Signals the waiting thread when it runs or when the loop drops it unrun.
  struct Completion {
    Completion(std::shared_ptr<Outcome> o, std::function<R()> f) : outcome(std::move(o)), fn(std::move(f)) {}
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;
    std::shared_ptr<Outcome> outcome;
    std::function<R()> fn;
    void run() {
      R result = fn();
      std::lock_guard lock(outcome->mutex);
      outcome->result.emplace(std::move(result));
      outcome->done = true;
      outcome->done_signal.notify_all();
    }
    ~Completion() {
      std::lock_guard lock(outcome->mutex);
      outcome->done = true;
      outcome->done_signal.notify_all();
    }
  };

  auto outcome = std::make_shared<Outcome>();
  auto completion = std::make_shared<Completion>(outcome, std::move(fn));
  const bool posted = post([completion] { completion->run(); });
  completion.reset();
  if (!posted) return unexpected(std::string(loop_gone_text));
  std::unique_lock lock(outcome->mutex);
  outcome->done_signal.wait(lock, [&] { return outcome->done; });
  if (!outcome->result) return unexpected(std::string(loop_gone_text));
  return std::move(*outcome->result);
}

}  // namespace runtime::core::detail
