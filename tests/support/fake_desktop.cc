/*
 * Implements the runtime core's platform interfaces in memory for tests: an event loop, windows
 * with web views, menus, a tray, toasts and launch at login. Each object holds a reference to one
 * FakeDesktop, logs a line for each call and returns an error when the test put that call's key in
 * `failing`. factory() builds the Platform the shell starts with. The desk keeps the handlers and
 * event sink the shell registers, and its user-action methods (navigate, call, request_close,
 * choose_menu_item, tray_event, activate_toast) feed them. Shared state sits under mutex_, and the
 * desk must outlive everything factory() makes.
 */
#include "tests/support/fake_desktop.h"

#include <array>
#include <charconv>
#include <chrono>
#include <utility>

namespace fakes {

using runtime::Expected;
using runtime::Status;
using runtime::unexpected;
using namespace runtime::core;

namespace {

// Shortest round-trip text, e.g. 1600.0 gives "1600" and 972.5 gives "972.5", so set_size lines
// read "1600x972". 32 chars hold any double in that form, so ec is not checked.
std::string number(double value) {
  std::array<char, 32> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  (void)ec;
  return std::string(buffer.data(), end);
}

}  // namespace

// ---------------------------------------------------------------- the loop

class FakeEventLoop : public EventLoop {
 public:
  explicit FakeEventLoop(FakeDesktop& desk) : desk_(desk) {}

  // Refused once the loop has ended or while refuse_posts is set. The notify wakes wait_for_post.
  bool post(Task task) override {
    std::lock_guard lock(desk_.mutex_);
    if (desk_.refuse_posts || desk_.loop_ended_) return false;
    desk_.queue_.push_back(std::move(task));
    desk_.changed_.notify_all();
    return true;
  }

  bool is_loop_thread() const override { return desk_.is_loop_thread(); }

  // Posted tasks always go before queued steps, so a step runs only after everything posted so
  // far, including tasks posted by earlier steps.
  int run() override {
    {
      std::lock_guard lock(desk_.mutex_);
      desk_.running_ = true;
    }
    // When both queues run dry, the loop ends by itself with this code rather than waiting.
    int code = FakeDesktop::idle_exit_code;
    for (;;) {
      std::function<void()> next;
      {
        std::lock_guard lock(desk_.mutex_);
        // A stop is seen before the next task, so tasks still queued at that point are dropped
        // without running.
        if (desk_.stop_code_) {
          code = *desk_.stop_code_;
          break;
        }
        if (!desk_.queue_.empty()) {
          next = std::move(desk_.queue_.front());
          desk_.queue_.pop_front();
        } else if (!desk_.steps_.empty()) {
          next = std::move(desk_.steps_.front());
          desk_.steps_.pop_front();
        } else {
          break;
        }
      }
      // Runs outside the lock so the task may post, record or call back into the desk.
      next();
    }
    // Leftover tasks are moved out under the lock but destroyed when run returns, after the lock
    // is released, so their destructors may take mutex_.
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard lock(desk_.mutex_);
      desk_.running_ = false;
      // loop_ended_ makes later posts fail, and app_ is cleared so app() no longer hands out the
      // shell's control.
      desk_.loop_ended_ = true;
      dropped.swap(desk_.queue_);
      desk_.app_.reset();
    }
    return code;
  }

  void stop(int code) override {
    // record takes mutex_ itself, so it runs before the lock is taken here.
    desk_.record("loop: stop " + std::to_string(code));
    std::lock_guard lock(desk_.mutex_);
    // The first stop's code wins; later stops are only logged.
    if (!desk_.stop_code_) desk_.stop_code_ = code;
  }

 private:
  FakeDesktop& desk_;
};

// ---------------------------------------------------------------- windows

class FakeWebView : public NativeWebView {
 public:
  FakeWebView(FakeDesktop& desk, std::string label, std::string url)
      : url_(std::move(url)), desk_(desk), label_(std::move(label)) {}
  // create_window registers each view in webviews_; erasing it here keeps navigate and call from
  // reaching a destroyed view.
  ~FakeWebView() override {
    std::lock_guard lock(desk_.mutex_);
    desk_.webviews_.erase(label_);
  }

  Expected<std::string, std::string> url() const override { return url_; }

  std::string label_copy() const { return label_; }
  // Public so that FakeDesktop::navigate can set it and call can read it as the page URL, both
  // under mutex_.
  std::string url_;

 private:
  FakeDesktop& desk_;
  std::string label_;
};

class FakeWindow : public NativeWindow {
 public:
  FakeWindow(FakeDesktop& desk, std::string label) : desk_(desk), label_(std::move(label)) {}
  // Destructors of the fakes log their release, so tests can check teardown order.
  ~FakeWindow() override { desk_.record(prefix() + "destroyed"); }

  Expected<std::optional<Monitor>, std::string> current_monitor() const override {
    desk_.record(prefix() + "current_monitor");
    // Returns whatever monitor the test set; the desk's constructor defaults it to one 1920 x 1080
    // screen.
    if (desk_.should_fail("window.current_monitor")) return unexpected(std::string("fake monitor failure"));
    return desk_.monitor;
  }
  Expected<PhysicalSize, std::string> outer_size() const override {
    desk_.record(prefix() + "outer_size");
    if (desk_.should_fail("window.outer_size")) return unexpected(std::string("fake size failure"));
    return desk_.outer_size;
  }
  Status set_size(LogicalSize size) override {
    desk_.record(prefix() + "set_size " + number(size.width) + "x" + number(size.height));
    return desk_.failure_or_ok("window.set_size");
  }
  Status center() override { return op("center"); }
  Status unminimize() override { return op("unminimize"); }
  Status show() override { return op("show"); }
  Status set_focus() override { return op("set_focus"); }
  Status hide() override { return op("hide"); }

 private:
  std::string prefix() const {
    // Calls from any thread other than the one that built the desk are marked, so tests can find
    // work done off the loop thread.
    return "window " + label_ + ": " + (desk_.is_loop_thread() ? "" : "[off loop thread] ");
  }
  // Failure keys are "window." plus the operation, e.g. "window.center" in failing makes center()
  // fail after its log line.
  Status op(const std::string& name) {
    desk_.record(prefix() + name);
    return desk_.failure_or_ok("window." + name);
  }

  FakeDesktop& desk_;
  std::string label_;
};

class FakeWindowSystem : public WindowSystem {
 public:
  explicit FakeWindowSystem(FakeDesktop& desk) : desk_(desk) {}

  Expected<CreatedWindow, std::string> create_window(const WindowRequest& request) override {
    const auto& settings = request.settings;
    std::string url = "vorn://localhost/index.html";
    // Without a remote URL, the page is logged at the local index URL.
    if (const auto* remote = std::get_if<runtime::url::Url>(&settings.url)) url = std::string(remote->href());
    // Logged before the failure check, so a failed create still shows in the log.
    desk_.record("window " + settings.label + ": create " + url +
                 (settings.visible ? " visible" : " hidden"));
    if (desk_.should_fail("window.create")) return unexpected(std::string("fake window failure"));
    auto webview = std::make_unique<FakeWebView>(desk_, settings.label, url);
    {
      // Keeps the bridge key for call(), the address of request.events for the user-action methods
      // (so that object must stay alive while they are used) and the view for navigate and call. A
      // later window replaces the key and the events.
      std::lock_guard lock(desk_.mutex_);
      desk_.bridge_key_ = std::string(request.bridge_key);
      desk_.window_events_ = &request.events;
      desk_.webviews_[settings.label] = webview.get();
    }
    return CreatedWindow{std::make_unique<FakeWindow>(desk_, settings.label), std::move(webview)};
  }

 private:
  FakeDesktop& desk_;
};

// ---------------------------------------------------------------- menus

class FakeMenuItem : public NativeMenuItem {
 public:
  FakeMenuItem(FakeDesktop& desk, std::string id) : desk_(desk), id_(std::move(id)) {}
  ~FakeMenuItem() override { desk_.record("menu item " + id_ + ": released"); }
  Status set_text(std::string_view text) override {
    desk_.record("menu item " + id_ + ": " + (desk_.is_loop_thread() ? "" : "[off loop thread] ") +
                 "set_text " + std::string(text));
    return desk_.failure_or_ok("menu.set_text");
  }

 private:
  FakeDesktop& desk_;
  std::string id_;
};

class FakeSeparator : public NativeMenuEntry {
 public:
  explicit FakeSeparator(FakeDesktop& desk) : desk_(desk) {}
  ~FakeSeparator() override { desk_.record("menu separator: released"); }

 private:
  FakeDesktop& desk_;
};

class FakeMenu : public NativeMenu {
 public:
  explicit FakeMenu(FakeDesktop& desk) : desk_(desk) {}
  ~FakeMenu() override { desk_.record("menu: released"); }

 private:
  FakeDesktop& desk_;
};

class FakeMenuSystem : public MenuSystem {
 public:
  explicit FakeMenuSystem(FakeDesktop& desk) : desk_(desk) {}

  Expected<std::unique_ptr<NativeMenuItem>, std::string> create_text_item(
      std::string_view id, std::string_view text, bool enabled,
      std::optional<std::string_view> accelerator) override {
    desk_.record("menu: text_item " + std::string(id) + " " + std::string(text) +
                 (enabled ? " enabled" : " disabled") +
                 (accelerator ? " accelerator " + std::string(*accelerator) : ""));
    // Failures are set per item, by "menu.text_item:" followed by the item's id, so one item can
    // fail while the others are made.
    if (desk_.should_fail("menu.text_item:" + std::string(id)))
      return unexpected(std::string("fake item failure"));
    return std::unique_ptr<NativeMenuItem>(std::make_unique<FakeMenuItem>(desk_, std::string(id)));
  }

  Expected<std::unique_ptr<NativeMenuEntry>, std::string> create_separator() override {
    desk_.record("menu: separator");
    if (desk_.should_fail("menu.separator")) return unexpected(std::string("fake separator failure"));
    return std::unique_ptr<NativeMenuEntry>(std::make_unique<FakeSeparator>(desk_));
  }

  Expected<std::unique_ptr<NativeMenu>, std::string> create_menu(
      const std::vector<NativeMenuEntry*>& entries) override {
    // Only the entry count is logged; the entries themselves are not kept.
    desk_.record("menu: menu of " + std::to_string(entries.size()));
    if (desk_.should_fail("menu.menu")) return unexpected(std::string("fake menu failure"));
    return std::unique_ptr<NativeMenu>(std::make_unique<FakeMenu>(desk_));
  }

  // Kept for choose_menu_item, which must not run before the shell sets a handler, since calling
  // an empty std::function throws std::bad_function_call.
  void set_event_handler(std::function<void(std::string)> handler) override {
    std::lock_guard lock(desk_.mutex_);
    desk_.menu_handler_ = std::move(handler);
  }

 private:
  FakeDesktop& desk_;
};

// ---------------------------------------------------------------- tray

class FakeTray : public NativeTray {
 public:
  FakeTray(FakeDesktop& desk, std::string id) : desk_(desk), id_(std::move(id)) {}
  ~FakeTray() override { desk_.record("tray " + id_ + ": removed"); }
  Status set_tooltip(std::optional<std::string_view> text) override {
    // A missing tooltip is logged as "(none)".
    desk_.record("tray " + id_ + ": " + (desk_.is_loop_thread() ? "" : "[off loop thread] ") +
                 "set_tooltip " + (text ? std::string(*text) : "(none)"));
    return desk_.failure_or_ok("tray.set_tooltip");
  }

 private:
  FakeDesktop& desk_;
  std::string id_;
};

class FakeTraySystem : public TraySystem {
 public:
  explicit FakeTraySystem(FakeDesktop& desk) : desk_(desk) {}

  Expected<std::unique_ptr<NativeTray>, std::string> create_tray(
      const TrayDescription& description) override {
    // One line sums up the request, e.g. "tray main: create image 32x32 menu no-menu-on-left-click
    // tooltip (none)".
    std::string line = "tray " + description.id + ": create";
    line += description.image ? " image " + std::to_string(description.image->width) + "x" +
                                    std::to_string(description.image->height)
                              : " no-image";
    line += description.menu ? " menu" : " no-menu";
    line += description.menu_on_left_click ? " menu-on-left-click" : " no-menu-on-left-click";
    line += " tooltip " + (description.tooltip ? *description.tooltip : std::string("(none)"));
    desk_.record(line);
    if (desk_.should_fail("tray.create")) return unexpected(std::string("fake tray failure"));
    return std::unique_ptr<NativeTray>(std::make_unique<FakeTray>(desk_, description.id));
  }

  // Kept for tray_event, which calls it outside the lock.
  void set_event_handler(std::function<void(TrayIconEvent)> handler) override {
    std::lock_guard lock(desk_.mutex_);
    desk_.tray_handler_ = std::move(handler);
  }

 private:
  FakeDesktop& desk_;
};

// ---------------------------------------------------------------- toasts

class FakeToastSystem : public ToastSystem {
 public:
  explicit FakeToastSystem(FakeDesktop& desk) : desk_(desk) {}

  // Lets tests choose the OS major version the shell sees.
  std::uint32_t os_major_version() const override { return desk_.os_major_version; }

  Expected<void, ToastError> show(std::string_view document, std::string_view app_id,
                                  ToastActivationHandler on_activated) override {
    desk_.record("toast: show " + std::string(app_id));
    // With toast_error set, the toast is refused before it is stored, so activate_toast has no
    // entry for it.
    if (desk_.toast_error) return unexpected(*desk_.toast_error);
    std::lock_guard lock(desk_.mutex_);
    // The activation handler is kept with the document so activate_toast can call it later.
    desk_.toasts_.push_back(ShownToast{std::string(document), std::string(app_id), std::move(on_activated)});
    return {};
  }

 private:
  FakeDesktop& desk_;
};

// ---------------------------------------------------------------- launch at login

class FakeLaunchStore : public LaunchAtLogin {
 public:
  explicit FakeLaunchStore(FakeDesktop& desk) : desk_(desk) {}

  Expected<void, OsError> enable() override {
    desk_.record("autostart: enable");
    // One launch_error makes enable, disable and is_enabled all fail, and launch_enabled_ stays as
    // it was.
    if (desk_.launch_error) return unexpected(*desk_.launch_error);
    std::lock_guard lock(desk_.mutex_);
    desk_.launch_enabled_ = true;
    return {};
  }
  Expected<void, OsError> disable() override {
    desk_.record("autostart: disable");
    if (desk_.launch_error) return unexpected(*desk_.launch_error);
    std::lock_guard lock(desk_.mutex_);
    desk_.launch_enabled_ = false;
    return {};
  }
  Expected<bool, OsError> is_enabled() override {
    desk_.record("autostart: is_enabled");
    if (desk_.launch_error) return unexpected(*desk_.launch_error);
    std::lock_guard lock(desk_.mutex_);
    return desk_.launch_enabled_;
  }

 private:
  FakeDesktop& desk_;
};

// ---------------------------------------------------------------- FakeDesktop

FakeDesktop::FakeDesktop() : loop_thread_(std::this_thread::get_id()) {
  // Default screen: 1920 x 1080 at scale 1, with a work area 40 px shorter at the bottom. Tests
  // may replace or clear monitor.
  Monitor screen;
  screen.name = "FAKE-1";
  screen.size = {1920, 1080};
  screen.work_area = {{0, 0}, {1920, 1040}};
  screen.scale_factor = 1.0;
  monitor = screen;
}

FakeDesktop::~FakeDesktop() = default;

PlatformFactory FakeDesktop::factory() {
  // Each call builds a fresh Platform whose parts all refer to this desk; platform_error fails it
  // after the log line.
  return [this]() -> Expected<Platform, std::string> {
    record("platform: create");
    if (platform_error) return unexpected(*platform_error);
    Platform platform;
    platform.loop = std::make_unique<FakeEventLoop>(*this);
    platform.windows = std::make_unique<FakeWindowSystem>(*this);
    platform.menus = std::make_unique<FakeMenuSystem>(*this);
    platform.trays = std::make_unique<FakeTraySystem>(*this);
    platform.toasts = std::make_unique<FakeToastSystem>(*this);
    // Records the registration for launch_registration(). Every store this makes shares
    // launch_enabled_.
    platform.launch_at_login =
        [this](const LaunchRegistration& registration) -> std::unique_ptr<LaunchAtLogin> {
      {
        std::lock_guard lock(mutex_);
        launch_registration_ = registration;
      }
      return std::make_unique<FakeLaunchStore>(*this);
    };
    // exe_path is read when the shell asks, so tests may change it after start.
    platform.current_exe = [this] { return exe_path; };
    // Registers no command sets; it only keeps a copy of the AppControl for app().
    platform.register_command_sets = [this](const AppControl& app, runtime::bridge::CommandSetRegistry&) {
      std::lock_guard lock(mutex_);
      app_ = app;
      return Status{};
    };
    // Only logs, so an ending shell never exits the test process.
    platform.end_process = [this](int code) { record("process: end " + std::to_string(code)); };
    return platform;
  };
}

// Steps run on the loop in order, each once no posted task is waiting.
void FakeDesktop::then(std::function<void()> step) {
  std::lock_guard lock(mutex_);
  steps_.push_back(std::move(step));
}

AppControl FakeDesktop::app() const {
  std::lock_guard lock(mutex_);
  // Needs register_command_sets to have run and the loop not to have ended, since run() clears
  // app_.
  return *app_;
}

// loop_thread_ is the thread that built the desk, which tests treat as the loop thread.
bool FakeDesktop::is_loop_thread() const { return std::this_thread::get_id() == loop_thread_; }

void FakeDesktop::wait_for_post() {
  std::unique_lock lock(mutex_);
  // Returns after at most 5 s whether or not a task arrived; callers cannot tell which.
  changed_.wait_for(lock, std::chrono::seconds(5), [&] { return !queue_.empty(); });
}

bool FakeDesktop::request_close(const std::string& window_label) {
  record("user: close " + window_label);
  // window_events_ comes from create_window, so a window must exist first. The destroyed event
  // follows only when the shell's close handler lets the window close.
  const bool closes = window_events_->close_requested(window_label);
  if (closes) window_events_->window_event(window_label, WindowEvent::Kind::destroyed);
  return closes;
}

void FakeDesktop::navigate(const std::string& webview_label, const std::string& url) {
  record("engine: navigate " + webview_label + " " + url);
  {
    std::lock_guard lock(mutex_);
    // The URL is updated before the events, so a handler reading url() sees the new page. Both
    // phases are sent at once, on the caller's thread.
    if (auto it = webviews_.find(webview_label); it != webviews_.end()) it->second->url_ = url;
  }
  window_events_->page_load(webview_label, url, PageLoadPhase::started);
  window_events_->page_load(webview_label, url, PageLoadPhase::finished);
}

void FakeDesktop::call(const std::string& webview_label, const std::string& command,
                       runtime::bridge::CallArgs args, std::optional<std::string> bridge_key) {
  record("page: call " + command);
  runtime::bridge::PageCall call;
  call.command = command;
  call.args = std::move(args);
  {
    std::lock_guard lock(mutex_);
    // A label with no registered view leaves page_url unset.
    if (auto it = webviews_.find(webview_label); it != webviews_.end()) call.page_url = it->second->url_;
    // Without an explicit key, the call carries the one create_window received; passing another
    // key plays a forged call.
    call.bridge_key = bridge_key.value_or(bridge_key_);
  }
  call.window_label = webview_label;
  call.webview_label = webview_label;
  // Replies are stored in arrival order and wake wait_for_replies.
  call.responder = runtime::bridge::Responder([this](runtime::bridge::Reply reply) {
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
    changed_.notify_all();
  });
  window_events_->page_call(std::move(call));
}

void FakeDesktop::choose_menu_item(const std::string& item_id) {
  record("user: menu " + item_id);
  std::function<void(std::string)> handler;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock and called outside it, so the handler may call back into the desk.
    handler = menu_handler_;
  }
  handler(item_id);
}

void FakeDesktop::tray_event(TrayIconEvent event) {
  std::function<void(TrayIconEvent)> handler;
  {
    std::lock_guard lock(mutex_);
    handler = tray_handler_;
  }
  handler(std::move(event));
}

void FakeDesktop::activate_toast(std::size_t index) {
  record("user: click toast " + std::to_string(index));
  ToastActivationHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = toasts_.at(index).on_activated;
  }
  // Runs the handler on a new thread and waits for it, so the shell sees the click arrive off the
  // loop thread. at() throws for an index past the stored toasts.
  std::thread clicker([handler] { handler(std::nullopt); });
  clicker.join();
}

std::vector<std::string> FakeDesktop::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::size_t FakeDesktop::log_size() const {
  std::lock_guard lock(mutex_);
  return log_.size();
}

std::vector<std::string> FakeDesktop::log_since(std::size_t mark) const {
  std::lock_guard lock(mutex_);
  // A mark taken from log_size() selects the lines recorded since; a mark at or past the end gives
  // none.
  if (mark >= log_.size()) return {};
  return std::vector<std::string>(log_.begin() + static_cast<std::ptrdiff_t>(mark), log_.end());
}

std::vector<runtime::bridge::Reply> FakeDesktop::replies() const {
  std::lock_guard lock(mutex_);
  return replies_;
}

bool FakeDesktop::wait_for_replies(std::size_t count) const {
  std::unique_lock lock(mutex_);
  // True once count replies are in, false after 5 s without them.
  return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return replies_.size() >= count; });
}

std::vector<ShownToast> FakeDesktop::toasts() const {
  std::lock_guard lock(mutex_);
  return toasts_;
}

std::optional<LaunchRegistration> FakeDesktop::launch_registration() const {
  std::lock_guard lock(mutex_);
  return launch_registration_;
}

bool FakeDesktop::launch_enabled() const {
  std::lock_guard lock(mutex_);
  return launch_enabled_;
}

std::string FakeDesktop::bridge_key() const {
  std::lock_guard lock(mutex_);
  return bridge_key_;
}

void FakeDesktop::record(std::string line) {
  std::lock_guard lock(mutex_);
  log_.push_back(std::move(line));
}

bool FakeDesktop::should_fail(const std::string& key) const { return failing.count(key) != 0; }

Status FakeDesktop::failure_or_ok(const std::string& key) {
  // The error text names the key, e.g. "fake failure: tray.set_tooltip".
  if (should_fail(key)) return unexpected("fake failure: " + key);
  return {};
}

// A click on tray "main" whose position (100, 1060) lies inside the 24 x 24 rect at (90, 1050).
TrayIconEvent click(MouseButton button, MouseButtonState state) {
  TrayIconEvent event;
  event.kind = TrayIconEvent::Kind::click;
  event.id = "main";
  event.position = {100.0, 1060.0};
  event.rect = {{90, 1050}, {24, 24}};
  event.button = button;
  event.state = state;
  return event;
}

TrayIconEvent tray_event_of(TrayIconEvent::Kind kind) {
  // Starts from a left-button release and changes only the kind, so the other fields stay filled.
  TrayIconEvent event = click(MouseButton::left, MouseButtonState::up);
  event.kind = kind;
  return event;
}

}  // namespace fakes
