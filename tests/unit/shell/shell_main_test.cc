// The real shell_main on the fake desktop, with the real application context
// and the bridge's real dispatcher.
#include "src/shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <thread>

#include "config/app_context_builder.h"
#include "config/build_settings.h"
#include "runtime/core/toast.h"
#include "runtime/json/json.h"
#include "src/main_window.h"
#include "tests/unit/shell/shell_harness.h"

namespace {

using fakes::FakeDesktop;
using runtime::bridge::Reply;
using runtime::core::MouseButton;
using runtime::core::MouseButtonState;
using runtime::core::TrayIconEvent;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// Kept as std::string so expected log lines can be built by concatenation.
const std::string portal_url(config::settings::portal_url);

// The exact start-up log from the fake desktop. The main window is created hidden at the portal
// URL, and three items and a separator form a four-entry menu. The tray gets the signed-out
// tooltip, and the window queries its monitor and outer size, is resized and is centred. "step" is
// the marker each test records from its first queued callback.
std::vector<std::string> startup_log(bool shown) {
  std::vector<std::string> log = {
      "platform: create",
      "window main: create " + portal_url + " hidden",
      "menu: text_item status 로그인 필요 disabled",
      "menu: text_item open 창 열기 enabled",
      "menu: text_item quit 종료 enabled",
      "menu: separator",
      "menu: menu of 4",
      "tray main: create image 32x32 menu no-menu-on-left-click tooltip Horalis - 교사용\n로그인 필요",
      "window main: current_monitor",
      "window main: outer_size",
      "window main: set_size 1616x972",
      "window main: center",
  };
  // Only a shown start adds unminimize, show and set_focus, after centring.
  if (shown) {
    for (const char* op : {"window main: unminimize", "window main: show", "window main: set_focus"}) {
      log.emplace_back(op);
    }
  }
  log.emplace_back("step");
  return log;
}

// Cuts the log just after the first "step", so entries written later while the run winds down are
// not compared. A log without the marker is returned whole and then fails the comparison visibly.
std::vector<std::string> until_step(const std::vector<std::string>& log) {
  auto step = std::find(log.begin(), log.end(), "step");
  return std::vector<std::string>(log.begin(), step == log.end() ? step : step + 1);
}

// Nothing here asks the shell to quit, so the expected code is the fake desktop's idle exit code,
// with no diagnostics.
TEST(ShellMain, StartsShownWithoutArguments) {
  FakeDesktop desk;
  desk.then([&] { desk.record("step"); });
  auto run = harness::run_shell(desk, {"vorn-desktop"});
  EXPECT_EQ(run.code, FakeDesktop::idle_exit_code);
  EXPECT_EQ(run.diagnostics, "");
  EXPECT_EQ(until_step(desk.log()), startup_log(true));
}

// --hidden drops only the show steps: the window is still created, sized and centred and the tray
// is built. A Windows-style program path does not change the scan.
TEST(ShellMain, StartsHiddenWithTheFlagButFittedAndInTheTray) {
  FakeDesktop desk;
  desk.then([&] { desk.record("step"); });
  auto run = harness::run_shell(desk, {"C:\\Horalis\\vorn-desktop.exe", "--hidden"});
  EXPECT_EQ(until_step(desk.log()), startup_log(false));
}

// Only an argument exactly equal to "--hidden" counts, in any position including the first. Case,
// dash count, a slash prefix, a value and surrounding spaces each break the match, and repeats are
// harmless.
TEST(ShellMain, ArgumentScan) {
  struct Case {
    std::vector<std::string> args;
    bool hidden;
  };
  const Case cases[] = {
      {{"vorn-desktop"}, false},
      {{"vorn-desktop", "--hidden"}, true},
      {{"--hidden"}, true},
      {{"vorn-desktop", "--x", "y", "--hidden"}, true},
      {{"vorn-desktop", "--hidden", "--hidden"}, true},
      {{"vorn-desktop", "--Hidden"}, false},
      {{"vorn-desktop", "-hidden"}, false},
      {{"vorn-desktop", "/hidden"}, false},
      {{"vorn-desktop", "hidden"}, false},
      {{"vorn-desktop", "--hidden=1"}, false},
      {{"vorn-desktop", "--hidden "}, false},
      {{"vorn-desktop", " --hidden"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::scan_start_hidden(c.args), c.hidden) << c.args.back();
}

// Registration uses the product title and the fake's executable path, and passes --hidden so a
// login start stays in the tray.
TEST(ShellMain, RegistersLaunchAtLoginWithTheProductNameAndHidden) {
  FakeDesktop desk;
  harness::run_shell(desk, {"vorn-desktop"});
  auto registration = desk.launch_registration();
  ASSERT_TRUE(registration);
  EXPECT_EQ(registration->entry_name, "Horalis - 교사용");
  EXPECT_EQ(registration->exe_path, "/opt/vorn/vorn-desktop");
  EXPECT_THAT(registration->launch_args, ElementsAre("--hidden"));
}

// Every start-up failure must exit with 101, print its message with a trailing newline, and stop
// before the first queued callback and before showing or centring the window.
TEST(ShellMain, StartUpFailuresExitWith101AndTheirMessage) {
  struct Case {
    const char* name;
    std::function<void(FakeDesktop&)> arrange;
    shell::ContextBuilder build_context;
    std::string message;
  };
  // Always fails; the shell must print its generic context message, not the builder's text.
  const shell::ContextBuilder failing_context = [](runtime::context::AssetTable) {
    return runtime::Expected<runtime::context::AppContext, std::string>(
        runtime::unexpected(std::string("bad pattern")));
  };
  // Builds the real context, then drops its default icon, so the shell must refuse with
  // missing_icon_message.
  const shell::ContextBuilder without_icon = [](runtime::context::AssetTable assets) {
    auto context = config::run_context_builder(std::move(assets));
    if (context) context->default_icon.reset();
    return context;
  };
  const std::vector<Case> cases = {
      {"context", [](FakeDesktop&) {}, failing_context,
       "failed to create the generated application context\n"},
      {"platform",
       [](FakeDesktop& d) { d.platform_error = "no display"; },
       {},
       "error while running the vorn application: no display\n"},
      {"facility",
       [](FakeDesktop& d) {
         // An OS error is reported as its text followed by "(os error N)".
         d.exe_path = runtime::unexpected(runtime::core::OsError{2, "gone"});
       },
       {},
       "error while running the vorn application: failed to get the current executable path: gone (os error "
       "2)\n"},
      {"window",
       [](FakeDesktop& d) { d.failing.insert("window.create"); },
       {},
       "Failed to setup app: fake window failure\n"},
      {"menu item",
       [](FakeDesktop& d) { d.failing.insert("menu.text_item:quit"); },
       {},
       "Failed to setup app: error encountered during setup hook: fake item failure\n"},
      {"menu",
       [](FakeDesktop& d) { d.failing.insert("menu.menu"); },
       {},
       "Failed to setup app: error encountered during setup hook: fake menu failure\n"},
      {"tray",
       [](FakeDesktop& d) { d.failing.insert("tray.create"); },
       {},
       "Failed to setup app: error encountered during setup hook: fake tray failure\n"},
      {"icon", [](FakeDesktop&) {}, without_icon, std::string(shell::missing_icon_message) + "\n"},
  };
  // A fresh FakeDesktop per case keeps one failure's log out of the next.
  for (const auto& c : cases) {
    FakeDesktop desk;
    c.arrange(desk);
    desk.then([&] { desk.record("step"); });
    auto run = harness::run_shell(desk, {"vorn-desktop"}, c.build_context);
    EXPECT_EQ(run.code, 101) << c.name;
    EXPECT_EQ(run.diagnostics, c.message) << c.name;
    const auto log = desk.log();
    EXPECT_THAT(log, Not(Contains("step"))) << c.name;
    EXPECT_THAT(log, Not(Contains("window main: show"))) << c.name;
    EXPECT_THAT(log, Not(Contains("window main: center"))) << c.name;
  }
}

// With a 2^62-byte stack the start-up thread is expected not to spawn. The shell exits with 101
// before touching the platform, so the log stays empty, and the message ends with the reason in
// parentheses.
TEST(ShellMain, ThreadThatCannotStartExitsWith101) {
  FakeDesktop desk;
  auto run = harness::run_shell(desk, {"vorn-desktop"}, {}, std::size_t{1} << 62);
  EXPECT_EQ(run.code, 101);
  EXPECT_THAT(run.diagnostics, testing::StartsWith("unable to create thread with 8MiB stack: "));
  EXPECT_THAT(run.diagnostics, testing::EndsWith(")\n"));
  EXPECT_TRUE(desk.log().empty());
}

// The builder notes its own thread. It must differ from the test's thread and carry
// context_thread_name, which must fit in 15 bytes since pthread names hold 16 bytes including the
// terminator.
TEST(ShellMain, ContextIsBuiltOnTheStartUpThread) {
  FakeDesktop desk;
  std::string thread_name;
  const auto caller = std::this_thread::get_id();
  bool other_thread = false;
  shell::ContextBuilder builder = [&](runtime::context::AssetTable assets) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    thread_name = name;
    other_thread = std::this_thread::get_id() != caller;
    return config::run_context_builder(std::move(assets));
  };
  harness::run_shell(desk, {"vorn-desktop"}, builder);
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(thread_name, shell::context_thread_name);
  EXPECT_LE(thread_name.size(), 15u);
}

// The result is dereferenced unchecked, so the text must be valid JSON.
nlohmann::json json(const char* text) { return *runtime::json::parse(text); }

// The call is answered with null. Right after it, the status item text and the tray tooltip both
// take the label status_text gives for that status.
TEST(ShellMain, StatusReportThroughThePageCall) {
  FakeDesktop desk;
  std::size_t mark = 0;
  desk.then([&] {
    mark = desk.log_size();
    desk.call("main", "report_portal_status",
              json(R"({"status": {"loggedIn": true, "teacherName": "김교사", "realtime": "connecting"}})"));
  });
  harness::run_shell(desk, {"vorn-desktop", "--hidden"});
  const auto replies = desk.replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].kind, Reply::Kind::answer);
  EXPECT_EQ(replies[0].value, nullptr);
  const auto log = desk.log_since(mark);
  ASSERT_GE(log.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 3),
              ElementsAre("page: call report_portal_status", "menu item status: set_text 김교사, 연결 중",
                          "tray main: set_tooltip Horalis - 교사용\n김교사, 연결 중"));
}

// A sign-in URL applies the signed-out label to the item and tooltip twice in a row; the query and
// fragment do not matter. A later ordinary portal page leaves the status item alone.
TEST(ShellMain, SignInPageLoadAppliesTheSignedOutStatusTwice) {
  FakeDesktop desk;
  std::size_t mark = 0;
  desk.then([&] {
    mark = desk.log_size();
    desk.navigate("main",
                  "https://www." + std::string(config::settings::service_domain) + "/u/signin?next=%2Fu#top");
    desk.navigate("main", portal_url + "/classes");
  });
  harness::run_shell(desk, {"vorn-desktop", "--hidden"});
  const auto log = desk.log_since(mark);
  ASSERT_GE(log.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 6),
              ElementsAre(testing::StartsWith("engine: navigate main https://"),
                          "menu item status: set_text 로그인 필요",
                          "tray main: set_tooltip Horalis - 교사용\n로그인 필요",
                          "menu item status: set_text 로그인 필요",
                          "tray main: set_tooltip Horalis - 교사용\n로그인 필요",
                          "engine: navigate main " + portal_url + "/classes"));
  EXPECT_THAT(log[6], Not(testing::StartsWith("menu item status")));
}

// The fake reports the window as not closed; it is hidden instead, keeping the app in the tray.
TEST(ShellMain, CloseRequestHides) {
  FakeDesktop desk;
  bool closed = true;
  std::size_t mark = 0;
  desk.then([&] {
    mark = desk.log_size();
    closed = desk.request_close("main");
    desk.record("step");
  });
  harness::run_shell(desk, {"vorn-desktop"});
  EXPECT_FALSE(closed);
  EXPECT_EQ(until_step(desk.log_since(mark)),
            (std::vector<std::string>{"user: close main", "window main: hide", "step"}));
}

// Only a left-button release shows the window. The "others done" marker lands before any window
// step, proving every earlier event did nothing.
TEST(ShellMain, TrayLeftReleaseShowsOtherEventsDoNothing) {
  FakeDesktop desk;
  std::size_t mark = 0;
  desk.then([&] {
    mark = desk.log_size();
    desk.tray_event(fakes::click(MouseButton::left, MouseButtonState::down));
    desk.tray_event(fakes::click(MouseButton::right, MouseButtonState::down));
    desk.tray_event(fakes::click(MouseButton::right, MouseButtonState::up));
    desk.tray_event(fakes::click(MouseButton::middle, MouseButtonState::up));
    desk.tray_event(fakes::tray_event_of(TrayIconEvent::Kind::double_click));
    desk.tray_event(fakes::tray_event_of(TrayIconEvent::Kind::enter));
    desk.tray_event(fakes::tray_event_of(TrayIconEvent::Kind::move));
    desk.tray_event(fakes::tray_event_of(TrayIconEvent::Kind::leave));
    desk.record("others done");
    desk.tray_event(fakes::click(MouseButton::left, MouseButtonState::up));
    desk.record("step");
  });
  harness::run_shell(desk, {"vorn-desktop", "--hidden"});
  EXPECT_EQ(until_step(desk.log_since(mark)),
            (std::vector<std::string>{"others done", "window main: unminimize", "window main: show",
                                      "window main: set_focus", "step"}));
}

// Ids match exactly: "status" and "Open" do nothing, and "open" shows the window. "quit" removes
// the tray icon, hides the window and stops the loop with 0, so the next queued callback never
// runs.
TEST(ShellMain, OpenShowsOtherIdsDoNothingQuitExitsZero) {
  FakeDesktop desk;
  std::size_t mark = 0;
  desk.then([&] {
    mark = desk.log_size();
    desk.choose_menu_item("status");
    desk.choose_menu_item("Open");
    desk.choose_menu_item("open");
  });
  desk.then([&] { desk.choose_menu_item("quit"); });
  desk.then([&] { desk.record("step after quit must not run"); });
  auto run = harness::run_shell(desk, {"vorn-desktop", "--hidden"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.diagnostics, "");
  const auto log = desk.log_since(mark);
  ASSERT_GE(log.size(), 9u);
  EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 9),
              ElementsAre("user: menu status", "user: menu Open", "user: menu open",
                          "window main: unminimize", "window main: show", "window main: set_focus",
                          "user: menu quit", "tray main: removed", "window main: hide"));
  EXPECT_THAT(log, Contains("loop: stop 0"));
  EXPECT_THAT(log, Not(Contains("step after quit must not run")));
}

// The toast is built for the app identifier with title and body XML-escaped. The window steps are
// expected only after "click thread done", so activation does not show the window while still on
// the clicking thread.
TEST(ShellMain, NotificationBuildsTheDocumentAndItsClickShowsTheWindowFromAnotherThread) {
  FakeDesktop desk;
  std::size_t mark = 0;
  desk.then([&] {
    desk.call("main", "show_portal_notification",
              json(R"({"title": "새 메시지 <1>", "body": "내일 & 'A'"})"));
  });
  desk.then([&] {
    mark = desk.log_size();
    desk.activate_toast(0);
    desk.record("click thread done");
  });
  desk.then([&] { desk.record("step"); });
  harness::run_shell(desk, {"vorn-desktop", "--hidden"});
  const auto replies = desk.replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].value, nullptr);
  const auto toasts = desk.toasts();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].app_id, config::settings::app_identifier);
  // Compared byte for byte, so indentation and blank lines are part of what is expected.
  EXPECT_EQ(toasts[0].document,
            "<toast duration=\"short\" >\n"
            "                <visual>\n"
            "                    <binding template=\"ToastGeneric\">\n"
            "                        \n"
            "                        <text id=\"1\">새 메시지 &lt;1&gt;</text><text id=\"2\">내일 &amp; "
            "&apos;A&apos;</text>\n"
            "                        \n"
            "                    </binding>\n"
            "                </visual>\n"
            "                \n"
            "                \n"
            "            </toast>");
  EXPECT_EQ(until_step(desk.log_since(mark)),
            (std::vector<std::string>{"user: click toast 0", "click thread done", "window main: unminimize",
                                      "window main: show", "window main: set_focus", "step"}));
}

// The fake's OS error comes back to the page as a refusal, with " (os error 2)" appended to its
// text.
TEST(ShellMain, LaunchAtLoginCommandsThroughThePageCall) {
  FakeDesktop desk;
  desk.launch_error = runtime::core::OsError{2, "The system cannot find the file specified."};
  desk.then([&] {
    desk.call("main", "plugin:autostart|disable", nlohmann::json::object());
    // Waits for the reply inside the callback so it arrives before the run ends.
    ASSERT_TRUE(desk.wait_for_replies(1));
  });
  harness::run_shell(desk, {"vorn-desktop"});
  const auto replies = desk.replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].kind, Reply::Kind::refusal);
  EXPECT_EQ(replies[0].value, "The system cannot find the file specified. (os error 2)");
}

// Names are matched case-sensitively, so this near-miss gets the bridge's ACL refusal.
TEST(ShellMain, OtherBareNamesAreRefusedByTheBridge) {
  FakeDesktop desk;
  desk.then([&] { desk.call("main", "Report_portal_status", nlohmann::json::object()); });
  harness::run_shell(desk, {"vorn-desktop"});
  const auto replies = desk.replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].kind, Reply::Kind::refusal);
  EXPECT_EQ(replies[0].value, "Command Report_portal_status not allowed by ACL");
}

}  // namespace
