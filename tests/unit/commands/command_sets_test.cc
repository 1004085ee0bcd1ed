/*
 * Tests the built-in command sets that an application registers when it is built on the fake
 * desktop. CommandRun swaps a window system backed by WindowWorld and a toast wrapper that offers
 * the notification set into the fake platform. It then runs a test body as the setup hook. call()
 * looks up a set by name and invokes handle directly with no grants, bypassing dispatch and the
 * ACL. Window actions append to world.log and fail for names in world.failing. Queries answer from
 * world.facts and world.monitors, and replies are checked through answer_of and refusal_of.
 */
#include "runtime/commands/command_sets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/bridge/command_names.h"
#include "runtime/bridge/permission_set.h"
#include "runtime/core/app.h"
#include "runtime/core/app_state.h"
#include "runtime/core/launch_at_login.h"
#include "runtime/core/window_queries.h"
#include "tests/support/fake_desktop.h"

namespace {

using namespace runtime::core;
using nlohmann::json;
using runtime::Expected;
using runtime::Status;
using runtime::unexpected;
using runtime::bridge::CommandSet;
using runtime::bridge::Reply;
using testing::ElementsAre;
using testing::HasSubstr;

// ---------------------------------------------------------------- a window system that answers queries

struct WindowWorld {
  // Holds one "<label>: <action>" entry per window action, in call order, including actions that
  // fail.
  std::vector<std::string> log;
  // What query windows report; the fields not set by a test keep their default values.
  WindowFacts facts;
  // Index 0 is reported as the current monitor and index 1 as the primary one.
  std::vector<Monitor> monitors;
  // Action names listed here fail with "cannot <name>".
  std::set<std::string> failing;
};

// For example, a monitor at x 1920 has a work area at (1920, 0) that is 40 px shorter than the
// screen. That is the "RIGHT" monitor in the query test.
Monitor monitor_named(std::string name, std::int32_t x) {
  Monitor monitor;
  monitor.name = std::move(name);
  monitor.size = {1920, 1080};
  monitor.position = {x, 0};
  monitor.work_area = {{x, 0}, {1920, 1040}};
  monitor.scale_factor = 1.5;
  return monitor;
}

// Implements only the base NativeWindow. Query commands on "plain" are refused with
// unsupported_text, but current_monitor is on the base, so it still answers.
class PlainWindow : public NativeWindow {
 public:
  PlainWindow(WindowWorld& world, std::string label) : world_(world), label_(std::move(label)) {}
  Expected<std::optional<Monitor>, std::string> current_monitor() const override {
    return std::optional<Monitor>(world_.monitors.at(0));
  }
  Expected<PhysicalSize, std::string> outer_size() const override { return world_.facts.outer_size; }
  Status set_size(LogicalSize) override { return op("set_size"); }
  Status center() override { return op("center"); }
  Status unminimize() override { return op("unminimize"); }
  Status show() override { return op("show"); }
  Status set_focus() override { return op("set_focus"); }
  Status hide() override { return op("hide"); }

 private:
  // The action is logged before the failure check, so a failed action still shows up in the log.
  Status op(const std::string& name) {
    world_.log.push_back(label_ + ": " + name);
    if (world_.failing.count(name)) return unexpected("cannot " + name);
    return {};
  }

 protected:
  WindowWorld& world_;
  std::string label_;
};

// Also implements NativeWindowQueries, which the window query commands need.
class QueryWindow : public PlainWindow, public NativeWindowQueries {
 public:
  using PlainWindow::PlainWindow;
  Expected<WindowFacts, std::string> facts() const override { return world_.facts; }
  Expected<std::vector<Monitor>, std::string> available_monitors() const override { return world_.monitors; }
  Expected<std::optional<Monitor>, std::string> primary_monitor() const override {
    return std::optional<Monitor>(world_.monitors.at(1));
  }
  // A fixed cursor position, expected verbatim as {x: 12.5, y: 40.0}.
  Expected<PhysicalPoint, std::string> cursor_position() const override { return PhysicalPoint{12.5, 40.0}; }
};

class NoWebView : public NativeWebView {
 public:
  Expected<std::string, std::string> url() const override { return std::string("https://example.test/"); }
};

class WorldWindowSystem : public WindowSystem {
 public:
  explicit WorldWindowSystem(WindowWorld& world) : world_(world) {}
  // Every window shares the same world. Only the label "plain" gets a window without queries.
  Expected<CreatedWindow, std::string> create_window(const WindowRequest& request) override {
    const std::string& label = request.settings.label;
    std::unique_ptr<NativeWindow> window;
    if (label == "plain") {
      window = std::make_unique<PlainWindow>(world_, label);
    } else {
      window = std::make_unique<QueryWindow>(world_, label);
    }
    return CreatedWindow{std::move(window), std::make_unique<NoWebView>()};
  }

 private:
  WindowWorld& world_;
};

// The toast system of the fake desktop, offering the notification set as a backend does.
class NotifyingToasts : public ToastSystem {
 public:
  // Forwards showing to the fake desktop's toast system, so the desktop still records or fails
  // each toast.
  explicit NotifyingToasts(std::unique_ptr<ToastSystem> inner) : inner_(std::move(inner)) {}
  std::uint32_t os_major_version() const override { return inner_->os_major_version(); }
  Expected<void, ToastError> show(std::string_view document, std::string_view app_id,
                                  ToastActivationHandler on_activated) override {
    return inner_->show(document, app_id, std::move(on_activated));
  }
  // Supplies the notification set, so "notification" is found after the application is built.
  std::unique_ptr<CommandSet> notification_commands(const AppControl& app) override {
    return runtime::commands::make_notification_commands(app);
  }

 private:
  std::unique_ptr<ToastSystem> inner_;
};

// Three hidden windows. The app identifier becomes the toast app id, and the version {0, 1, 0}
// answers as "0.1.0".
runtime::context::AppContext sample_context() {
  runtime::context::AppContext context;
  context.package.name = "Horalis - 교사용";
  context.package.version = runtime::support::SemVer{0, 1, 0, {}, {}};
  context.config.app_identifier = "example.horalis.desktop";
  for (const char* label : {"main", "other", "plain"}) {
    runtime::context::WindowSettings window;
    window.label = label;
    window.visible = false;
    context.config.window_settings.push_back(window);
  }
  return context;
}

// Runs `body` as the setup step of an application on the fake desktop, with
// the windows "main", "other" (both answering queries) and "plain".
struct CommandRun {
  fakes::FakeDesktop desk;
  WindowWorld world;

  // LEFT at x 0 and RIGHT at x 1920, both 1920 px wide.
  CommandRun() { world.monitors = {monitor_named("LEFT", 0), monitor_named("RIGHT", 1920)}; }

  // body runs inside the setup hook while build_and_run executes. The build must succeed and leave
  // the diagnostics empty.
  void run(const std::function<void(const AppControl&)>& body) {
    auto fake = desk.factory();
    // Captures this, so the windows created write to this run's world.
    PlatformFactory factory = [this, fake]() -> Expected<Platform, std::string> {
      auto platform = fake();
      if (!platform) return platform;
      platform->windows = std::make_unique<WorldWindowSystem>(world);
      platform->toasts = std::make_unique<NotifyingToasts>(std::move(platform->toasts));
      // Without this the named built-in sets would not be registered.
      platform->register_command_sets = runtime::commands::register_builtin_command_sets;
      return platform;
    };
    std::ostringstream diagnostics;
    AppBuilder builder(factory, diagnostics);
    builder.facility(std::make_unique<NotificationFacility>());
    builder.facility(std::make_unique<AutostartFacility>(std::vector<std::string>{"--hidden"}));
    builder.setup_hook([&body](const AppControl& app) {
      body(app);
      return Status{};
    });
    auto ran = std::move(builder).build_and_run(sample_context());
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(diagnostics.str(), "");
  }
};

// handled is what the set returned; reply is filled only if the responder was called.
struct Outcome {
  bool handled = false;
  std::optional<Reply> reply;
};

// The page call's command has the full "plugin:<set>|<command>" form, but handle receives only the
// command part. The window label doubles as the webview label, and the grants are empty.
Outcome call(const AppControl& app, std::string_view set_name, std::string_view command,
             runtime::bridge::CallArgs args = json::object(), std::string window_label = "main") {
  CommandSet* set = app.internals().command_sets().find(set_name);
  EXPECT_NE(set, nullptr) << set_name;
  Outcome outcome;
  if (!set) return outcome;
  runtime::bridge::PageCall page_call;
  page_call.command = "plugin:" + std::string(set_name) + "|" + std::string(command);
  page_call.args = std::move(args);
  page_call.window_label = window_label;
  page_call.webview_label = window_label;
  // The outcome is captured by reference, so only a reply given during handle is recorded.
  page_call.responder =
      runtime::bridge::Responder([&outcome](Reply reply) { outcome.reply = std::move(reply); });
  outcome.handled = set->handle(command, page_call, {});
  if (!outcome.handled) {
    // A set that declines a command must leave the responder pending.
    EXPECT_TRUE(page_call.responder.pending()) << "a command that is not handled leaves the call untouched";
  }
  return outcome;
}

// Returns null JSON when no reply arrived.
json answer_of(const Outcome& outcome) {
  EXPECT_TRUE(outcome.handled);
  EXPECT_TRUE(outcome.reply.has_value());
  if (!outcome.reply) return json();
  EXPECT_EQ(outcome.reply->kind, Reply::Kind::answer) << outcome.reply->value.dump();
  return outcome.reply->value;
}

// Non-string refusal values are compared by their JSON dump.
std::string refusal_of(const Outcome& outcome) {
  EXPECT_TRUE(outcome.handled);
  EXPECT_TRUE(outcome.reply.has_value());
  if (!outcome.reply) return {};
  EXPECT_EQ(outcome.reply->kind, Reply::Kind::refusal);
  return outcome.reply->value.is_string() ? outcome.reply->value.get<std::string>()
                                          : outcome.reply->value.dump();
}

// ---------------------------------------------------------------- registration

TEST(CommandSets, EveryNamedSetIsRegisteredWhenTheApplicationIsBuilt) {
  CommandRun run;
  run.run([](const AppControl& app) {
    // Eleven names, including sets that expose no commands.
    for (const char* name : {"app", "autostart", "event", "image", "menu", "notification", "path",
                             "resources", "tray", "webview", "window"}) {
      EXPECT_NE(app.internals().command_sets().find(name), nullptr) << name;
    }
  });
}

// ---------------------------------------------------------------- app

TEST(AppCommands, AnswerFromTheApplicationContext) {
  CommandRun run;
  run.run([](const AppControl& app) {
    // The framework version command answers runtime_version; the other three come from the
    // context.
    const std::map<std::string, json> answers = {
        {"name", "Horalis - 교사용"},
        {"version", "0.1.0"},
        {"identifier", "example.horalis.desktop"},
        {std::string(runtime::bridge::framework_version_command),
         std::string(runtime::commands::runtime_version)},
    };
    for (const auto& [command, expected] : answers)
      EXPECT_EQ(answer_of(call(app, "app", command)), expected) << command;
    // Unknown names and names in another case are not handled, so dispatch could still fall
    // through.
    EXPECT_FALSE(call(app, "app", "bundle_type").handled);
    EXPECT_FALSE(call(app, "app", "Name").handled);
  });
}

// These sets exist but handle no command.
TEST(CommandSets, SetsWithoutCommandsHandleNothing) {
  CommandRun run;
  run.run([](const AppControl& app) {
    for (const char* name : {"event", "image", "menu", "path", "resources", "tray", "webview"}) {
      EXPECT_FALSE(call(app, name, "new").handled) << name;
    }
  });
}

// ---------------------------------------------------------------- window

TEST(WindowCommands, ActionsReachTheCallingWindowOrTheNamedOne) {
  // In order: no label acts on the calling window "main"; a "label" of "other" targets that
  // window; a call from "other" acts on it. A non-string label of 7 falls back to the calling
  // window, which is why the log ends in "main: hide".
  CommandRun run;
  run.run([&run](const AppControl& app) {
    for (const char* command : {"show", "hide", "set_focus", "unminimize"}) {
      EXPECT_EQ(answer_of(call(app, "window", command)), json(nullptr)) << command;
    }
    EXPECT_EQ(answer_of(call(app, "window", "show", json{{"label", "other"}})), json(nullptr));
    EXPECT_EQ(answer_of(call(app, "window", "hide", json::object(), "other")), json(nullptr));
    EXPECT_EQ(answer_of(call(app, "window", "hide", json{{"label", 7}})), json(nullptr));
  });
  EXPECT_THAT(run.world.log, ElementsAre("main: show", "main: hide", "main: set_focus", "main: unminimize",
                                         "other: show", "other: hide", "main: hide"));
}

// The unknown label is refused before any action is taken, so only the failed show on "main"
// reaches the log.
TEST(WindowCommands, RefusesAnUnknownWindowAndAFailedAction) {
  CommandRun run;
  run.world.failing = {"show"};
  run.run([](const AppControl& app) {
    EXPECT_EQ(refusal_of(call(app, "window", "hide", json{{"label", "nope"}})), "window not found: nope");
    EXPECT_EQ(refusal_of(call(app, "window", "show")), "cannot show");
  });
  EXPECT_THAT(run.world.log, ElementsAre("main: show"));
}

// The facts are set before running; fields not set here are expected to answer as in the table
// below.
TEST(WindowCommands, QueriesAnswerWhatTheBackendReports) {
  CommandRun run;
  WindowFacts& facts = run.world.facts;
  facts.title = "Horalis - 교사용";
  facts.visible = true;
  facts.focused = true;
  facts.maximizable = false;
  facts.inner_size = {1600, 972};
  facts.outer_size = {1602, 1000};
  facts.inner_position = {161, 80};
  facts.outer_position = {160, 54};
  facts.scale_factor = 2.0;
  facts.theme = runtime::context::Theme::dark;
  run.run([](const AppControl& app) {
    const json left = {
        {"name", "LEFT"},
        {"size", {{"width", 1920}, {"height", 1080}}},
        {"position", {{"x", 0}, {"y", 0}}},
        {"workArea", {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1040}}}}},
        {"scaleFactor", 1.5}};
    // RIGHT differs from LEFT only in its name and in its two x positions.
    json right = left;
    right["name"] = "RIGHT";
    right["position"]["x"] = 1920;
    right["workArea"]["position"]["x"] = 1920;
    const std::map<std::string, json> answers = {
        {"is_visible", true},
        {"is_focused", true},
        {"is_minimized", false},
        {"is_maximized", false},
        {"is_fullscreen", false},
        {"is_decorated", true},
        {"is_resizable", true},
        {"is_closable", true},
        {"is_maximizable", false},
        {"is_minimizable", true},
        {"is_always_on_top", false},
        {"is_enabled", true},
        {"title", "Horalis - 교사용"},
        {"inner_size", {{"width", 1600}, {"height", 972}}},
        {"outer_size", {{"width", 1602}, {"height", 1000}}},
        {"inner_position", {{"x", 161}, {"y", 80}}},
        {"outer_position", {{"x", 160}, {"y", 54}}},
        {"scale_factor", 2.0},
        {"theme", "dark"},
        {"current_monitor", left},
        {"primary_monitor", right},
        {"available_monitors", json::array({left, right})},
        {"cursor_position", {{"x", 12.5}, {"y", 40.0}}},
    };
    for (const auto& [command, expected] : answers) {
      EXPECT_EQ(answer_of(call(app, "window", command)), expected) << command;
    }
  });
}

// On "plain", queries are refused whether that window is the caller or named by label. A trailing
// space or a capital letter makes a name unknown, and close and set_title are not offered.
TEST(WindowCommands, AWindowWithoutQueriesRefusesThemAndUnknownCommandsAreNotHandled) {
  CommandRun run;
  run.run([](const AppControl& app) {
    EXPECT_EQ(refusal_of(call(app, "window", "is_visible", json::object(), "plain")), unsupported_text);
    EXPECT_EQ(refusal_of(call(app, "window", "available_monitors", json{{"label", "plain"}})),
              unsupported_text);
    EXPECT_EQ(answer_of(call(app, "window", "current_monitor", json::object(), "plain"))["name"], "LEFT");
    for (const char* command : {"close", "set_title", "is_visible ", "Show"}) {
      EXPECT_FALSE(call(app, "window", command).handled) << command;
    }
  });
}

// ---------------------------------------------------------------- notification

TEST(NotificationCommands, PermissionIsAlwaysGranted) {
  // Every permission query answers as granted; "batch" is not a command.
  CommandRun run;
  run.run([](const AppControl& app) {
    EXPECT_EQ(answer_of(call(app, "notification", "is_permission_granted")), true);
    EXPECT_EQ(answer_of(call(app, "notification", "request_permission")), "granted");
    EXPECT_EQ(answer_of(call(app, "notification", "permission_state")), "granted");
    EXPECT_EQ(answer_of(call(app, "notification", "check_permissions")), (json{{"display", "granted"}}));
    EXPECT_FALSE(call(app, "notification", "batch").handled);
  });
}

// notify reads title and body from an "options" object; show reads them at the top level. A null
// body adds no second text element, and "<" and ">" in the body are escaped. The toast app id is
// the context's identifier.
TEST(NotificationCommands, NotifyAndShowShowANotificationWithTheTitleAndBody) {
  CommandRun run;
  run.run([](const AppControl& app) {
    EXPECT_EQ(answer_of(call(app, "notification", "notify",
                             json{{"options", {{"title", "수업 변경"}, {"body", "3교시 <과학>"}}}})),
              json(nullptr));
    EXPECT_EQ(
        answer_of(call(app, "notification", "show", json{{"title", "Only a title"}, {"body", nullptr}})),
        json(nullptr));
  });
  const auto toasts = run.desk.toasts();
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[0].app_id, "example.horalis.desktop");
  EXPECT_THAT(toasts[0].document,
              HasSubstr("<text id=\"1\">수업 변경</text><text id=\"2\">3교시 &lt;과학&gt;</text>\n"));
  EXPECT_THAT(toasts[1].document, HasSubstr("<text id=\"1\">Only a title</text>\n"));
}

TEST(NotificationCommands, RefusesMalformedArgumentsAndFailedToasts) {
  CommandRun run;
  // Every toast fails with this error. Argument errors are refused before showing, so only the
  // last case reaches the toast system.
  run.desk.toast_error = ToastError{static_cast<std::int32_t>(0x80004005u), "no notification server"};
  run.run([](const AppControl& app) {
    // Each refusal names the argument and the command, then the type error. A bytes payload is
    // refused because a keyed value is expected. A failed toast shows its message and its code in
    // hexadecimal.
    const std::vector<std::pair<runtime::bridge::CallArgs, std::string>> cases = {
        {json{{"options", {{"title", 5}}}},
         "invalid args `options` for command `notify`: invalid type: integer `5`, expected a string"},
        {json{{"options", {{"title", "t"}, {"body", true}}}},
         "invalid args `options` for command `notify`: invalid type: boolean `true`, expected a string"},
        {json{{"options", "text"}},
         "invalid args `options` for command `notify`: invalid type: string \"text\", expected a map"},
        {runtime::bridge::Bytes{1, 2},
         "invalid args `options` for command `notify`: command notify expected a value for key options but "
         "the "
         "IPC call used a bytes payload"},
        {json{{"options", {{"title", "t"}}}}, "no notification server (0x80004005)"},
    };
    for (const auto& [args, text] : cases)
      EXPECT_EQ(refusal_of(call(app, "notification", "notify", args)), text);
  });
}

}  // namespace
