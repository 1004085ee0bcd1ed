/*
 * Runs the application: AppBuilder gathers facilities and hooks, and build_and_run creates a
 * shared AppState, installs the platform, registers command sets, initialises facilities and runs
 * the event loop. AppState holds the context, hooks, platform services and window, web-view and
 * tray records under one mutex. The loop is kept in a shared_ptr that is copied out under the
 * lock, so posting, stopping and thread checks call into the loop without holding mutex_. Platform
 * callbacks reach AppState through weak pointers and move onto the loop thread via post. The first
 * fatal message stops the loop with exit code 101, and later event deliveries then return early.
 */
#include "runtime/core/app.h"

#include <cstdlib>
#include <ostream>
#include <utility>

#include "runtime/bridge/access_authority.h"
#include "runtime/bridge/bridge_key.h"
#include "runtime/core/app_state.h"

namespace runtime::core {

namespace detail {

// ---------------------------------------------------------------- Worker

Worker::~Worker() { join(); }

// Queues work and starts the thread on first use. The thread is created under the lock, so two
// concurrent first calls cannot both start one. Once join has set stopping_, new work is dropped
// silently.
void Worker::spawn(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  queue_.push_back(std::move(work));
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  wake_.notify_one();
}

// Sets stopping_ and wakes the thread. run still drains every queued item, so join waits for all
// accepted work. A second call only sets the flag again, because the thread is then no longer
// joinable.
void Worker::join() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

void Worker::run() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Only an empty queue ends the thread, so items queued before stopping_ was set still run.
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Work runs outside the lock, so it can call spawn without deadlocking.
    work();
  }
}

// ---------------------------------------------------------------- AppState

AppState::AppState(context::AppContext context, Hooks hooks, std::ostream& diagnostics, std::string run_key)
    : context_(std::move(context)),
      hooks_(std::move(hooks)),
      diagnostics_(diagnostics),
      run_key_(std::move(run_key)) {}

AppState::~AppState() = default;

// platform_ is assigned without the lock, but loop_ is set under mutex_ because post,
// is_loop_thread and stop_loop read it from other threads.
void AppState::install_platform(Platform platform) {
  platform_ = std::move(platform);
  std::lock_guard lock(mutex_);
  loop_ = std::shared_ptr<EventLoop>(std::move(platform_.loop));
}

// Handlers capture a weak pointer, so an event arriving after AppState is gone does nothing.
// Events raised on the loop thread are delivered at once and others are posted. The posted task
// locks the weak pointer again because AppState may be gone by then, and a failed post drops the
// event.
void AppState::connect_menu_and_tray_events() {
  std::weak_ptr<AppState> weak = weak_from_this();
  if (platform_.menus) {
    platform_.menus->set_event_handler([weak](std::string item_id) {
      auto self = weak.lock();
      if (!self) return;
      if (self->is_loop_thread()) {
        self->deliver_menu_event(item_id);
      } else {
        self->post([weak, item_id] {
          if (auto state = weak.lock()) state->deliver_menu_event(item_id);
        });
      }
    });
  }
  if (platform_.trays) {
    platform_.trays->set_event_handler([weak](TrayIconEvent event) {
      auto self = weak.lock();
      if (!self) return;
      if (self->is_loop_thread()) {
        self->deliver_tray_event(event);
      } else {
        self->post([weak, event] {
          if (auto state = weak.lock()) state->deliver_tray_event(event);
        });
      }
    });
  }
}

void AppState::keep_facilities(std::vector<std::unique_ptr<Facility>> facilities) {
  facilities_ = std::move(facilities);
}

// Runs the loop without holding the lock. If no loop is installed, it returns fatal_exit_code at
// once.
int AppState::run_loop() {
  std::shared_ptr<EventLoop> loop;
  {
    std::lock_guard lock(mutex_);
    loop = loop_;
  }
  return loop ? loop->run() : fatal_exit_code;
}

// Runs as the first posted task. Windows whose settings say create false are skipped. The first
// creation failure records a fatal message and skips both the remaining windows and the setup
// hook; for example, a missing window system gives "Failed to setup app: no window system".
void AppState::first_event() {
  if (failed()) return;
  {
    std::lock_guard lock(mutex_);
    setup_done_ = true;
  }
  for (const auto& settings : context_.config.window_settings) {
    if (!settings.create) continue;
    if (auto created = create_window(settings); !created) {
      fail(std::string(setup_failed_prefix) + created.error());
      return;
    }
  }
  // std::exchange empties the slot, so setup runs at most once even if first_event ran again.
  auto setup = std::exchange(hooks_.setup, nullptr);
  if (!setup) return;
  // A failing setup gets both prefixes, so error "x" becomes "Failed to setup app: error
  // encountered during setup hook: x".
  if (auto status = setup(control()); !status) {
    fail(std::string(setup_failed_prefix) + std::string(setup_hook_error_prefix) + status.error());
  }
}

// The window and its single web view share the settings' label, and the window lists that label in
// webview_labels so window_event can remove both on destruction. Records are stored only after the
// platform succeeds, and an existing label's records are overwritten.
Expected<void, std::string> AppState::create_window(const context::WindowSettings& settings) {
  if (!platform_.windows) return unexpected(std::string("no window system"));
  WindowRequest request{settings, run_key_, context_.global_api_scripts, *this};
  auto created = platform_.windows->create_window(request);
  if (!created) return unexpected(created.error());
  auto window = std::make_shared<WindowRecord>();
  window->label = settings.label;
  window->native = std::move(created->window);
  window->webview_labels.push_back(settings.label);
  auto webview = std::make_shared<WebViewRecord>();
  webview->label = settings.label;
  webview->window_label = settings.label;
  webview->native = std::move(created->webview);
  std::lock_guard lock(mutex_);
  windows_[settings.label] = std::move(window);
  webviews_[settings.label] = std::move(webview);
  return {};
}

std::optional<std::string> AppState::fatal_message() const {
  std::lock_guard lock(mutex_);
  return fatal_;
}

// Joins the worker first, so no spawned work runs while the state is taken apart. Records are
// swapped out under the lock and released outside it: tray icons first, then menu hooks, web views
// and windows. The platform services follow, and the loop pointer is dropped last, so post and
// is_loop_thread still see the loop until the end.
void AppState::teardown() {
  worker_.join();
  std::map<std::string, std::shared_ptr<WindowRecord>, std::less<>> windows;
  std::map<std::string, std::shared_ptr<WebViewRecord>, std::less<>> webviews;
  std::vector<std::shared_ptr<TrayRecord>> trays;
  std::vector<MenuEventHook> menu_hooks;
  {
    std::lock_guard lock(mutex_);
    windows.swap(windows_);
    webviews.swap(webviews_);
    trays.swap(trays_);
    menu_hooks.swap(menu_hooks_);
  }
  for (auto& tray : trays) tray->native.reset();
  trays.clear();
  menu_hooks.clear();
  for (auto& [label, webview] : webviews) webview->native.reset();
  for (auto& [label, window] : windows) window->native.reset();
  store_.clear();
  command_sets_ = bridge::CommandSetRegistry{};
  facilities_.clear();
  hooks_ = Hooks{};
  platform_.windows.reset();
  platform_.menus.reset();
  platform_.trays.reset();
  platform_.toasts.reset();
  platform_.launch_at_login = nullptr;
  platform_.register_command_sets = nullptr;
  std::shared_ptr<EventLoop> loop;
  {
    std::lock_guard lock(mutex_);
    loop.swap(loop_);
  }
}

// Gives false when no loop is installed (before install_platform or after teardown) or when the
// loop refuses the task.
bool AppState::post(EventLoop::Task task) {
  std::shared_ptr<EventLoop> loop;
  {
    std::lock_guard lock(mutex_);
    loop = loop_;
  }
  return loop && loop->post(std::move(task));
}

bool AppState::is_loop_thread() const {
  std::shared_ptr<EventLoop> loop;
  {
    std::lock_guard lock(mutex_);
    loop = loop_;
  }
  return loop && loop->is_loop_thread();
}

void AppState::stop_loop(int code) {
  std::shared_ptr<EventLoop> loop;
  {
    std::lock_guard lock(mutex_);
    loop = loop_;
  }
  if (loop) loop->stop(code);
}

// Removes the trays from the state and releases their native icons, but only copies the window
// records: windows are hidden, not destroyed, and stay findable by label. A hide error is ignored.
void AppState::exit_cleanup() {
  std::vector<std::shared_ptr<TrayRecord>> trays;
  std::vector<std::shared_ptr<WindowRecord>> windows;
  {
    std::lock_guard lock(mutex_);
    trays.swap(trays_);
    for (const auto& [label, window] : windows_) windows.push_back(window);
  }
  for (auto& tray : trays) tray->native.reset();
  for (auto& window : windows) {
    if (window->native) (void)window->native->hide();
  }
}

// The request is posted even on the loop thread, so the current callback finishes first. When
// posting fails, clean-up runs on the calling thread and the process ends through the platform's
// end_process or, without one, std::exit, so build_and_run's teardown is not reached.
void AppState::request_exit(int code) {
  std::weak_ptr<AppState> weak = weak_from_this();
  const bool posted = post([weak, code] {
    auto self = weak.lock();
    if (!self) return;
    self->exit_cleanup();
    self->stop_loop(code);
  });
  if (posted) return;
  exit_cleanup();
  if (platform_.end_process) {
    platform_.end_process(code);
  } else {
    std::exit(code);
  }
}

// Only the first message is kept; later calls still try to stop the loop, but their text is
// discarded. On the loop thread the stop is direct, elsewhere it is posted through a weak pointer.
void AppState::fail(std::string message) {
  {
    std::lock_guard lock(mutex_);
    if (!fatal_) fatal_ = std::move(message);
  }
  if (is_loop_thread()) {
    stop_loop(fatal_exit_code);
    return;
  }
  std::weak_ptr<AppState> weak = weak_from_this();
  post([weak] {
    if (auto self = weak.lock()) self->stop_loop(fatal_exit_code);
  });
}

bool AppState::failed() const {
  std::lock_guard lock(mutex_);
  return fatal_.has_value();
}

std::shared_ptr<WindowRecord> AppState::find_window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::shared_ptr<WebViewRecord> AppState::find_webview(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = webviews_.find(label);
  return it == webviews_.end() ? nullptr : it->second;
}

std::shared_ptr<TrayRecord> AppState::find_tray(std::string_view id) const {
  std::lock_guard lock(mutex_);
  for (const auto& tray : trays_) {
    if (tray->id == id) return tray;
  }
  return nullptr;
}

// Removes only the first record with a matching id and leaves its native icon untouched for the
// returned handle.
std::shared_ptr<TrayRecord> AppState::take_tray(std::string_view id) {
  std::lock_guard lock(mutex_);
  for (auto it = trays_.begin(); it != trays_.end(); ++it) {
    if ((*it)->id == id) {
      auto tray = *it;
      trays_.erase(it);
      return tray;
    }
  }
  return nullptr;
}

void AppState::add_tray(std::shared_ptr<TrayRecord> tray) {
  std::lock_guard lock(mutex_);
  trays_.push_back(std::move(tray));
}

void AppState::add_menu_hook(MenuEventHook hook) {
  std::lock_guard lock(mutex_);
  menu_hooks_.push_back(std::move(hook));
}

// Hooks are copied under the lock and called without it, so a hook may add hooks or call back into
// the state. A hook added during delivery first sees the next event, and a hook that calls fail
// stops the remaining ones.
void AppState::deliver_menu_event(const std::string& item_id) {
  if (failed()) return;
  std::vector<MenuEventHook> hooks;
  {
    std::lock_guard lock(mutex_);
    hooks = menu_hooks_;
  }
  const AppControl app = control();
  for (const auto& hook : hooks) {
    if (failed()) return;
    hook(app, item_id);
  }
}

// Events for removed trays, or for trays without an icon_hook, are ignored.
void AppState::deliver_tray_event(const TrayIconEvent& event) {
  if (failed()) return;
  auto tray = find_tray(event.id);
  if (!tray || !tray->icon_hook) return;
  tray->icon_hook(TrayIcon(control(), tray), event);
}

// Gives true (close allowed) for unknown windows or after a fatal failure. Every hook gets the
// same event object, so any one of them can prevent the close, and the result is the inverse of
// close_prevented.
bool AppState::close_requested(std::string_view window_label) {
  auto record = find_window(window_label);
  if (!record || failed()) return true;
  const Window window(control(), record);
  WindowEvent event(WindowEvent::Kind::close_requested);
  for (const auto& hook : hooks_.window_events) {
    if (failed()) break;
    hook(window, event);
  }
  return !event.close_prevented();
}

// Hooks are skipped after a fatal failure, but a destroyed event still removes the records. The
// window and its listed web views leave the maps under the lock, and their native handles are
// released outside it, web views before the window.
void AppState::window_event(std::string_view window_label, WindowEvent::Kind kind) {
  auto record = find_window(window_label);
  if (!record) return;
  if (!failed()) {
    const Window window(control(), record);
    WindowEvent event(kind);
    for (const auto& hook : hooks_.window_events) {
      if (failed()) break;
      hook(window, event);
    }
  }
  if (kind != WindowEvent::Kind::destroyed) return;
  std::vector<std::shared_ptr<WebViewRecord>> gone;
  {
    std::lock_guard lock(mutex_);
    windows_.erase(record->label);
    for (const auto& label : record->webview_labels) {
      auto it = webviews_.find(label);
      if (it == webviews_.end()) continue;
      gone.push_back(it->second);
      webviews_.erase(it);
    }
  }
  for (auto& webview : gone) webview->native.reset();
  record->native.reset();
}

// Returns silently when no hook is set, after a failure, for an unknown web view, or when the URL
// does not parse.
void AppState::page_load(std::string_view webview_label, std::string_view url, PageLoadPhase phase) {
  if (!hooks_.page_load || failed()) return;
  auto record = find_webview(webview_label);
  if (!record) return;
  auto parsed = url::Url::parse(url);
  if (!parsed) return;
  hooks_.page_load(WebView(control(), record), *parsed, phase);
}

// After a fatal failure, or when the context has no access authority, the call is not dispatched
// and its responder is released.
void AppState::page_call(bridge::PageCall call) {
  if (failed() || !context_.authority) {
    call.responder.release();
    return;
  }
  // The lambda ignores the grants and captures this by raw pointer. Without a command hook it
  // returns false, which marks the command as not handled.
  const bridge::CommandHook hook = [this](bridge::PageCall& page_call,
                                          const std::vector<bridge::CommandGrant>&) {
    if (!hooks_.command) return false;
    return hooks_.command(page_call, control());
  };
  const bridge::CallDispatch dispatch{run_key_, *context_.authority, command_sets_, hook, diagnostics_};
  bridge::dispatch_page_call(std::move(call), dispatch);
}

}  // namespace detail

// ---------------------------------------------------------------- AppControl

AppControl::AppControl(std::shared_ptr<detail::AppState> state) : state_(std::move(state)) {}

// Each lookup wraps the shared record in a new handle, or gives nullopt when the label or id is
// unknown.
std::optional<Window> AppControl::get_window(std::string_view label) const {
  auto record = state_->find_window(label);
  if (!record) return std::nullopt;
  return Window(*this, std::move(record));
}

std::optional<WebView> AppControl::get_webview(std::string_view label) const {
  auto record = state_->find_webview(label);
  if (!record) return std::nullopt;
  return WebView(*this, std::move(record));
}

std::optional<TrayIcon> AppControl::tray_by_id(std::string_view id) const {
  auto record = state_->find_tray(id);
  if (!record) return std::nullopt;
  return TrayIcon(*this, std::move(record));
}

std::optional<TrayIcon> AppControl::remove_tray_by_id(std::string_view id) const {
  auto record = state_->take_tray(id);
  if (!record) return std::nullopt;
  return TrayIcon(*this, std::move(record));
}

StateStore& AppControl::state() const { return state_->store(); }

const context::AppContext& AppControl::context() const { return state_->context(); }

void AppControl::exit(int code) const { state_->request_exit(code); }

void AppControl::fail(std::string message) const { state_->fail(std::move(message)); }

bool AppControl::is_loop_thread() const { return state_->is_loop_thread(); }

bool AppControl::run_on_loop(std::function<void()> task) const { return state_->post(std::move(task)); }

void AppControl::spawn(std::function<void()> work) const { state_->spawn(std::move(work)); }

Expected<std::string, OsError> AppControl::current_exe() const {
  const auto& query = state_->platform().current_exe;
  // When the platform has no current_exe query, this returns OsError code 2 without calling
  // anything.
  if (!query) return unexpected(OsError{2, "the executable path is unknown on this platform"});
  return query();
}

// ---------------------------------------------------------------- AppBuilder

struct AppBuilder::Parts {
  PlatformFactory platform;
  std::ostream* diagnostics;
  std::vector<std::unique_ptr<Facility>> facilities;
  detail::Hooks hooks;
};

// build_and_run moves parts_ out, so every setter must be called before it on the same builder.
AppBuilder::AppBuilder(PlatformFactory platform, std::ostream& diagnostics)
    : parts_(std::make_unique<Parts>(Parts{std::move(platform), &diagnostics, {}, {}})) {}
AppBuilder::~AppBuilder() = default;
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder& AppBuilder::operator=(AppBuilder&&) noexcept = default;

AppBuilder& AppBuilder::facility(std::unique_ptr<Facility> facility) {
  parts_->facilities.push_back(std::move(facility));
  return *this;
}

AppBuilder& AppBuilder::command_hook(CommandHook hook) {
  parts_->hooks.command = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::setup_hook(SetupHook hook) {
  parts_->hooks.setup = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::page_load_hook(PageLoadHook hook) {
  parts_->hooks.page_load = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::add_window_event_hook(WindowEventHook hook) {
  parts_->hooks.window_events.push_back(std::move(hook));
  return *this;
}

Expected<int, std::string> AppBuilder::build_and_run(context::AppContext context) && {
  auto parts = std::move(parts_);

  // 1. The application state, with this run's bridge key.
  auto run_key = bridge::make_bridge_key();
  // A bridge-key failure ends the build before any platform exists, so no teardown is needed.
  if (!run_key) return unexpected(std::move(run_key).error());
  auto state = std::make_shared<detail::AppState>(std::move(context), std::move(parts->hooks),
                                                  *parts->diagnostics, std::move(*run_key));
  const AppControl app = state->control();

  // 2. The event loop and the rest of the platform.
  if (!parts->platform) return unexpected(std::string("no desktop platform"));
  // The factory is called once. Its error, or a platform without a loop, aborts before
  // install_platform, so nothing needs tearing down.
  auto platform = parts->platform();
  if (!platform) return unexpected(std::move(platform).error());
  if (!platform->loop) return unexpected(std::string("the platform has no event loop"));
  state->install_platform(std::move(*platform));

  // Every failure after the platform is installed tears the state down before the error is
  // returned.
  auto give_up = [&](std::string error) -> Expected<int, std::string> {
    state->teardown();
    return unexpected(std::move(error));
  };

  // 3. Menu and tray events on the event loop.
  state->connect_menu_and_tray_events();

  // 4. The built-in command sets.
  if (const auto& register_sets = state->platform().register_command_sets) {
    if (auto status = register_sets(app, state->command_sets()); !status) return give_up(status.error());
  }

  // 5. The facilities.
  for (auto& facility : parts->facilities) {
    FacilityContext facility_context{app, state->platform(), state->command_sets()};
    if (auto status = facility->initialize(facility_context); !status) return give_up(status.error());
  }
  state->keep_facilities(std::move(parts->facilities));

  // 6. The loop; its first event creates the windows and runs the setup hook.
  if (!state->post([state] { state->first_event(); })) return give_up(std::string(detail::loop_gone_text));
  // Blocks until the loop stops, for example after exit or fail.
  int code = state->run_loop();

  // 7. The loop has ended.
  if (auto fatal = state->fatal_message()) {
    state->diagnostics() << *fatal << '\n';
    code = fatal_exit_code;
  }
  state->teardown();
  return code;
}

}  // namespace runtime::core
