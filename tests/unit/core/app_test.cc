/*
 * Runs the desktop runtime against FakeDesktop. The fake logs each platform action as a line and
 * plays the steps queued with then as loop events, until it exits with idle_exit_code. run_app
 * builds an AppBuilder on the fake's factory and a captured error stream, lets each test add hooks
 * or facilities, and runs it to the end. It returns the exit code or build error along with the
 * diagnostics text. The tests cover startup, setup failures, exit cleanup order, the state store,
 * windows, menus, trays, page loads, toasts and autostart. Their log order also shows that actions
 * from other threads are queued and run later on the loop, while queries from other threads wait
 * for the loop's answer.
 */
#include "runtime/core/app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "runtime/bridge/permission_set.h"
#include "runtime/core/menu.h"
#include "runtime/core/toast.h"
#include "runtime/core/tray.h"
#include "tests/support/fake_desktop.h"

namespace {

using namespace runtime::core;
using fakes::FakeDesktop;
using runtime::Status;
using testing::ElementsAre;
using testing::HasSubstr;

// "main" is created hidden. "later" has create set to false, so setup must not find it. The
// package name becomes the autostart entry name.
runtime::context::AppContext one_window_context() {
  runtime::context::AppContext context;
  context.package.name = "Sample App";
  runtime::context::WindowSettings window;
  window.label = "main";
  window.visible = false;
  context.config.window_settings.push_back(window);
  runtime::context::WindowSettings later;
  later.label = "later";
  later.create = false;
  context.config.window_settings.push_back(later);
  return context;
}

// result is either an exit code or a build error. diagnostics is everything the runtime wrote to
// its error stream.
struct Run {
  runtime::Expected<int, std::string> result = 0;
  std::string diagnostics;
};

Run run_app(FakeDesktop& desk, const std::function<AppBuilder(AppBuilder)>& builder_parts,
            runtime::context::AppContext context = one_window_context()) {
  std::ostringstream err;
  Run run;
  // build_and_run blocks until the loop ends, so when run_app returns, the whole log and all hook
  // effects are there.
  run.result = builder_parts(AppBuilder(desk.factory(), err)).build_and_run(std::move(context));
  run.diagnostics = err.str();
  return run;
}

AppBuilder no_hooks(AppBuilder builder) { return builder; }

// The log shows marked windows being created before the first queued step. Setup runs once, on the
// loop thread, and the window is destroyed after the last step. The bridge key is expected to be
// 20 characters long.
TEST(AppBuild, FirstEventCreatesMarkedWindowsThenRunsSetupOnce) {
  FakeDesktop desk;
  int setup_calls = 0;
  desk.then([&] { desk.record("step"); });
  auto run = run_app(desk, [&setup_calls](AppBuilder builder) {
    builder.setup_hook([&setup_calls](const AppControl& app) {
      ++setup_calls;
      EXPECT_TRUE(app.get_window("main"));
      EXPECT_FALSE(app.get_window("later"));
      EXPECT_TRUE(app.is_loop_thread());
      return Status{};
    });
    return builder;
  });
  ASSERT_TRUE(run.result);
  EXPECT_EQ(*run.result, FakeDesktop::idle_exit_code);
  EXPECT_EQ(setup_calls, 1);
  EXPECT_THAT(desk.log(),
              ElementsAre("platform: create", "window main: create vorn://localhost/index.html hidden",
                          "step", "window main: destroyed"));
  EXPECT_EQ(run.diagnostics, "");
  EXPECT_EQ(desk.bridge_key().size(), 20u);
}

TEST(AppBuild, PlatformFailureIsABuildError) {
  FakeDesktop desk;
  // A platform that fails to start gives a build error, not an exit code.
  desk.platform_error = "no display";
  auto run = run_app(desk, no_hooks);
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error(), "no display");
}

TEST(AppBuild, FacilityFailureIsABuildError) {
  FakeDesktop desk;
  desk.exe_path = runtime::unexpected(OsError{2, "No such file or directory"});
  auto run = run_app(desk, [](AppBuilder builder) {
    builder.facility(std::make_unique<AutostartFacility>(std::vector<std::string>{"--hidden"}));
    return builder;
  });
  ASSERT_FALSE(run.result);
  // OS errors print as their text followed by "(os error <code>)".
  EXPECT_EQ(run.result.error(),
            "failed to get the current executable path: No such file or directory (os error 2)");
}

TEST(AppBuild, SetupFailuresEndTheRunWithTheirMessage) {
  struct Case {
    bool window_fails;
    const char* expected;
  };
  // Both failures end the run with exit code 101 and one diagnostic line, and no queued step runs.
  // When window creation fails, only its message appears; the setup hook's "no tray" does not.
  for (const Case& c : {Case{true, "Failed to setup app: fake window failure\n"},
                        Case{false, "Failed to setup app: error encountered during setup hook: no tray\n"}}) {
    FakeDesktop desk;
    if (c.window_fails) desk.failing.insert("window.create");
    desk.then([&] { desk.record("step must not run"); });
    auto run = run_app(desk, [](AppBuilder builder) {
      builder.setup_hook(
          [](const AppControl&) -> Status { return runtime::unexpected(std::string("no tray")); });
      return builder;
    });
    ASSERT_TRUE(run.result);
    EXPECT_EQ(*run.result, 101);
    EXPECT_EQ(run.diagnostics, c.expected);
    EXPECT_THAT(desk.log(), testing::Not(testing::Contains("step must not run")));
  }
}

TEST(AppBuild, FatalFailureInsideAHookWinsOverItsResult) {
  FakeDesktop desk;
  auto run = run_app(desk, [](AppBuilder builder) {
    builder.setup_hook([](const AppControl& app) -> Status {
      // Only the first fail call is reported, and the hook's own error is dropped.
      app.fail("fatal one");
      app.fail("fatal two");
      return runtime::unexpected(std::string("ignored"));
    });
    return builder;
  });
  ASSERT_TRUE(run.result);
  EXPECT_EQ(*run.result, 101);
  EXPECT_EQ(run.diagnostics, "fatal one\n");
}

// exit(0) is queued, so the rest of the step still runs. Cleanup then removes the tray and hides
// the window before the loop stops with 0, and no later step runs.
TEST(AppExit, QueuedThenCleansUpTraysAndWindows) {
  FakeDesktop desk;
  desk.then([&] {
    auto app = desk.app();
    ASSERT_TRUE(TrayIconBuilder("main").build(app));
    app.exit(0);
    desk.record("after exit request");
  });
  desk.then([&] { desk.record("step after exit must not run"); });
  auto run = run_app(desk, no_hooks);
  ASSERT_TRUE(run.result);
  EXPECT_EQ(*run.result, 0);
  EXPECT_THAT(desk.log(),
              ElementsAre("platform: create", "window main: create vorn://localhost/index.html hidden",
                          "tray main: create no-image no-menu menu-on-left-click tooltip (none)",
                          "after exit request", "tray main: removed", "window main: hide", "loop: stop 0",
                          "window main: destroyed"));
}

TEST(AppExit, CleanUpAtOnceWhenTheLoopRefusesTheRequest) {
  FakeDesktop desk;
  desk.then([&] {
    auto app = desk.app();
    ASSERT_TRUE(TrayIconBuilder("main").build(app));
    // With posts refused, exit cannot queue a loop stop. Cleanup runs at once and the process ends
    // with code 3 instead.
    desk.refuse_posts = true;
    app.exit(3);
  });
  auto run = run_app(desk, no_hooks);
  ASSERT_TRUE(run.result);
  const auto log = desk.log();
  EXPECT_THAT(
      std::vector<std::string>(log.end() - 4, log.end()),
      ElementsAre("tray main: removed", "window main: hide", "process: end 3", "window main: destroyed"));
}

TEST(StateStore, OneValuePerTypeFirstOneStays) {
  StateStore store;
  EXPECT_EQ(store.try_get<int>(), nullptr);
  // A second value of the same type is refused, and the first one stays.
  EXPECT_TRUE(store.manage(1));
  EXPECT_FALSE(store.manage(2));
  ASSERT_NE(store.try_get<int>(), nullptr);
  EXPECT_EQ(*store.try_get<int>(), 1);
  EXPECT_TRUE(store.manage(std::string("text")));
  EXPECT_EQ(*store.try_get<std::string>(), "text");
  EXPECT_THAT(StateStore::missing_message<std::vector<int>>(), HasSubstr("std::vector<int"));
}

TEST(Windows, CloseRequestRefusedByAHookKeepsTheWindow) {
  FakeDesktop desk;
  // Starts as true, so the check below proves that request_close returned false.
  bool closed = true;
  desk.then([&] { closed = desk.request_close("main"); });
  desk.then([&] { EXPECT_TRUE(desk.app().get_window("main")); });
  auto run = run_app(desk, [](AppBuilder builder) {
    builder.add_window_event_hook([](const Window&, WindowEvent& event) { event.prevent_close(); });
    return builder;
  });
  EXPECT_FALSE(closed);
}

TEST(Windows, CloseWithoutRefusalDestroysTheWindow) {
  FakeDesktop desk;
  desk.then([&] { EXPECT_TRUE(desk.request_close("main")); });
  desk.then([&] {
    EXPECT_FALSE(desk.app().get_window("main"));
    EXPECT_FALSE(desk.app().get_webview("main"));
  });
  auto run = run_app(desk, no_hooks);
  EXPECT_THAT(desk.log(), testing::Contains("window main: destroyed"));
}

// Each action returns success on the other thread straight away. The log shows them running on the
// loop only after the step that joined the thread has finished.
TEST(Windows, ActionsOffTheLoopThreadAreQueuedNotAwaited) {
  FakeDesktop desk;
  desk.then([&] {
    auto app = desk.app();
    std::thread other([app] {
      auto window = app.get_window("main");
      ASSERT_TRUE(window);
      EXPECT_TRUE(window->unminimize());
      EXPECT_TRUE(window->show());
      EXPECT_TRUE(window->set_focus());
    });
    other.join();
    desk.record("other thread done");
  });
  auto run = run_app(desk, no_hooks);
  EXPECT_THAT(desk.log(),
              ElementsAre("platform: create", "window main: create vorn://localhost/index.html hidden",
                          "other thread done", "window main: unminimize", "window main: show",
                          "window main: set_focus", "window main: destroyed"));
}

TEST(Windows, QueriesOffTheLoopThreadAreAwaited) {
  FakeDesktop desk;
  std::thread other;
  std::optional<PhysicalSize> size;
  desk.then([&] {
    auto app = desk.app();
    other = std::thread([app, &size] {
      auto got = app.get_window("main")->outer_size();
      if (got) size = *got;
    });
    // The step waits until the other thread has posted its query, then returns so the loop can
    // answer it. The join sits in the next step because joining here would block the loop the
    // query waits on.
    desk.wait_for_post();
  });
  desk.then([&] { other.join(); });
  auto run = run_app(desk, no_hooks);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, (PhysicalSize{1616, 1039}));
}

TEST(Menus, SetTextOffTheLoopThreadIsAwaited) {
  FakeDesktop desk;
  desk.failing.insert("menu.set_text");
  std::thread other;
  std::optional<Status> result;
  desk.then([&] {
    auto item = MenuItem::create(desk.app(), "status", "a", false);
    ASSERT_TRUE(item);
    // The failure from set_text is returned to the other thread that asked for it. set_tooltip on
    // a tray, a few steps later, returns success.
    other = std::thread([item = *item, &result] { result = item.set_text("b"); });
    desk.wait_for_post();
  });
  desk.then([&] { other.join(); });
  std::optional<Status> tooltip_result;
  desk.then([&] {
    auto tray = TrayIconBuilder("main").build(desk.app());
    ASSERT_TRUE(tray);
    other = std::thread([tray = *tray, &tooltip_result] { tooltip_result = tray.set_tooltip("tip"); });
    desk.wait_for_post();
  });
  desk.then([&] { other.join(); });
  auto run = run_app(desk, no_hooks);
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error(), "fake failure: menu.set_text");
  EXPECT_THAT(desk.log(), testing::Contains("menu item status: set_text b"));
  ASSERT_TRUE(tooltip_result);
  EXPECT_TRUE(*tooltip_result);
  EXPECT_THAT(desk.log(), testing::Contains("tray main: set_tooltip tip"));
}

TEST(Menus, MenuKeepsItsItemsAlive) {
  FakeDesktop desk;
  desk.then([&] {
    auto app = desk.app();
    std::optional<Menu> menu;
    {
      auto item = MenuItem::create(app, "open", "Open", true);
      auto separator = Separator::create(app);
      ASSERT_TRUE(item && separator);
      // The item and separator handles go out of scope after this. The log shows them released
      // only after the menu itself, when the step ends, so the menu keeps them alive.
      auto made = Menu::with_items(app, {*item, *separator});
      ASSERT_TRUE(made);
      menu = *made;
    }
    desk.record("handles released");
  });
  auto run = run_app(desk, no_hooks);
  EXPECT_THAT(desk.log(),
              ElementsAre("platform: create", "window main: create vorn://localhost/index.html hidden",
                          "menu: text_item open Open enabled", "menu: separator", "menu: menu of 2",
                          "handles released", "menu: released", "menu item open: released",
                          "menu separator: released", "window main: destroyed"));
}

TEST(Tray, BuilderDefaultsImageCopyAndDroppedImage) {
  FakeDesktop desk;
  // 24 bytes: 2 × 3 pixels at 4 bytes each. Tray "b" claims 3 × 3, which would need 36 bytes, and
  // its log line shows no image.
  const std::vector<std::uint8_t> pixels(2 * 3 * 4, 7);
  desk.then([&] {
    auto app = desk.app();
    ASSERT_TRUE(TrayIconBuilder("a").icon(pixels, 2, 3).tooltip("tip").menu_on_left_click(false).build(app));
    ASSERT_TRUE(TrayIconBuilder("b").icon(pixels, 3, 3).build(app));
    EXPECT_TRUE(app.tray_by_id("a"));
    // Tray ids are case-sensitive.
    EXPECT_FALSE(app.tray_by_id("A"));
    auto removed = app.remove_tray_by_id("b");
    EXPECT_TRUE(removed);
    EXPECT_FALSE(app.tray_by_id("b"));
  });
  auto run = run_app(desk, no_hooks);
  EXPECT_THAT(desk.log(),
              testing::IsSupersetOf({"tray a: create image 2x3 no-menu no-menu-on-left-click tooltip tip",
                                     "tray b: create no-image no-menu menu-on-left-click tooltip (none)"}));
}

TEST(Tray, EventsReachTheIconHookAndMenuEventsEveryMenuHook) {
  FakeDesktop desk;
  std::vector<std::string> seen;
  desk.then([&] {
    auto app = desk.app();
    auto built =
        TrayIconBuilder("main")
            .on_tray_icon_event([&](const TrayIcon& icon, const TrayIconEvent& event) {
              seen.push_back(icon.id() + (event.kind == TrayIconEvent::Kind::click ? " click" : " other"));
            })
            .on_menu_event(
                [&](const AppControl&, std::string_view id) { seen.push_back("menu " + std::string(id)); })
            .build(app);
    ASSERT_TRUE(built);
  });
  desk.then([&] { desk.tray_event(fakes::click(MouseButton::left, MouseButtonState::up)); });
  desk.then([&] {
    // From another thread: delivered on the loop.
    std::thread other([&] { desk.choose_menu_item("quit"); });
    other.join();
  });
  auto run = run_app(desk, no_hooks);
  EXPECT_THAT(seen, ElementsAre("main click", "menu quit"));
}

TEST(PageLoads, HookGetsParsedUrlsOnlyForBothPhases) {
  FakeDesktop desk;
  std::vector<std::string> seen;
  desk.then([&] { desk.navigate("main", "https://example.com/u/signin?x=1"); });
  // A string that does not parse as a URL calls the hook in neither phase.
  desk.then([&] { desk.navigate("main", "not a url"); });
  auto run = run_app(desk, [&seen](AppBuilder builder) {
    builder.page_load_hook([&seen](const WebView& view, const runtime::url::Url& url, PageLoadPhase phase) {
      seen.push_back(view.label() + " " + std::string(url.pathname()) +
                     (phase == PageLoadPhase::started ? " started" : " finished"));
    });
    return builder;
  });
  EXPECT_THAT(seen, ElementsAre("main /u/signin started", "main /u/signin finished"));
}

TEST(Toasts, ErrorTextWithAndWithoutDescription) {
  // The description loses its trailing "\r\n " and is followed by the code in eight uppercase hex
  // digits. An empty description leaves the code alone, and 1 is padded to 0x00000001.
  EXPECT_EQ((ToastError{static_cast<std::int32_t>(0xC00CE508u), "Invalid character.\r\n "}).text(),
            "Invalid character. (0xC00CE508)");
  EXPECT_EQ((ToastError{static_cast<std::int32_t>(0x80004005u), ""}).text(), "0x80004005");
  EXPECT_EQ((ToastError{1, "odd"}).text(), "odd (0x00000001)");
}

TEST(Toasts, ShowHandsTheDocumentAndAppIdToTheBackend) {
  FakeDesktop desk;
  desk.then([&] {
    Toast toast("app.id");
    toast.title("T").body("B").on_activated([](std::optional<std::string>) {});
    EXPECT_TRUE(toast.show(desk.app()));
  });
  auto run = run_app(desk, no_hooks);
  const auto toasts = desk.toasts();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].app_id, "app.id");
  EXPECT_EQ(toasts[0].document, toast_document("T", std::string("B"), ToastDuration::short_duration, 10));
  EXPECT_TRUE(toasts[0].on_activated);
}

TEST(Autostart, FacilityFillsTheRegistration) {
  FakeDesktop desk;
  std::optional<LaunchRegistration> registration;
  auto run = run_app(desk, [](AppBuilder builder) {
    builder.facility(std::make_unique<AutostartFacility>(std::vector<std::string>{"--hidden"}));
    return builder;
  });
  registration = desk.launch_registration();
  ASSERT_TRUE(registration);
  // The entry name comes from the package name, and the path comes from the fake's executable
  // path.
  EXPECT_EQ(registration->entry_name, "Sample App");
  EXPECT_EQ(registration->exe_path, "/opt/vorn/vorn-desktop");
  EXPECT_THAT(registration->launch_args, ElementsAre("--hidden"));
}

// The autostart command set on its own, with a store that fails.
TEST(Autostart, CommandSetAnswersAndRefuses) {
  FakeDesktop desk;
  std::vector<runtime::bridge::Reply> replies;
  // Replies arrive from the command set's worker thread, so the vector is guarded by a mutex.
  std::mutex mutex;
  desk.then([&] {
    // enable succeeds and sets on, is_enabled reports on, and disable always fails with OS error
    // 2.
    struct Store : LaunchAtLogin {
      bool on = false;
      runtime::Expected<void, OsError> enable() override {
        on = true;
        return {};
      }
      runtime::Expected<void, OsError> disable() override {
        return runtime::unexpected(OsError{2, "The system cannot find the file specified."});
      }
      runtime::Expected<bool, OsError> is_enabled() override { return on; }
    };
    auto set = make_autostart_commands(desk.app(), std::make_shared<Store>());
    for (const char* command : {"enable", "is_enabled", "disable", "other"}) {
      runtime::bridge::PageCall call;
      call.responder = runtime::bridge::Responder([&](runtime::bridge::Reply reply) {
        std::lock_guard lock(mutex);
        replies.push_back(std::move(reply));
      });
      // handle returns true for the three known commands. For "other" it returns false and sends
      // no reply.
      EXPECT_EQ(set->handle(command, call, {}), std::string_view(command) != "other") << command;
    }
  });
  auto run = run_app(desk, no_hooks);  // the worker is joined before the run ends
  ASSERT_EQ(replies.size(), 3u);
  // Replies come in call order: enable answers null, is_enabled answers true after that enable,
  // and disable becomes a refusal carrying the OS error text.
  EXPECT_EQ(replies[0].value, nullptr);
  EXPECT_EQ(replies[1].value, true);
  EXPECT_EQ(replies[2].kind, runtime::bridge::Reply::Kind::refusal);
  EXPECT_EQ(replies[2].value, "The system cannot find the file specified. (os error 2)");
}

}  // namespace
