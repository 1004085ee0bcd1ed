/*
 * Tests the shell's page commands report_portal_status and show_portal_notification. The checks
 * cover the exact refusal texts for bad arguments, which command names are claimed, how reports
 * update the tray and status item, the toast XML document, the choice of toast app id from the
 * executable path, and how a failed notification is refused. Each call is built by
 * harness::page_call with a shared reply list, sent from a step queued with desk.then, and run
 * inside a shell started by harness::run_shell.
 */
#include "src/portal_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/build_settings.h"
#include "runtime/core/toast.h"
#include "runtime/json/json.h"
#include "tests/unit/shell/shell_harness.h"

namespace {

using fakes::FakeDesktop;
using runtime::bridge::Reply;
using testing::Contains;

// The result is dereferenced without a check, so only literals known to parse are passed.
nlohmann::json json(const char* text) { return *runtime::json::parse(text); }

struct CommandCase {
  const char* command;
  runtime::bridge::CallArgs args;
  std::optional<std::string> refusal;  // none: answered with null
};

// Runs the cases through handle_shell_command inside a started shell.
std::vector<Reply> run_commands(FakeDesktop& desk, const std::vector<CommandCase>& cases) {
  auto replies = std::make_shared<std::vector<Reply>>();
  desk.then([&] {
    for (const auto& c : cases) {
      auto call = harness::page_call(c.command, c.args, replies);
      EXPECT_TRUE(shell::handle_shell_command(call, desk.app())) << c.command;
      EXPECT_FALSE(call.responder.pending());
    }
  });
  harness::run_shell(desk, {"vorn-desktop", "--hidden"});
  return *replies;
}

TEST(ShellCommands, ArgumentErrorsAndAnswers) {
  const std::string bytes_status =
      "invalid args `status` for command `report_portal_status`: command report_portal_status expected a "
      "value "
      "for key status but the IPC call used a bytes payload";
  // Extra keys are ignored, and status may be an object or a positional array of up to three
  // entries with nulls for absent fields. A non-object payload reports the required key as
  // missing. Title is checked before body, so with both wrong only title is named. Type errors use
  // the value descriptions from the JSON layer, such as "integer `1`" or "floating point `2.5`".
  const std::vector<CommandCase> cases = {
      {"report_portal_status", json(R"({"status": {"loggedIn": true}, "extra": 1})"), std::nullopt},
      {"report_portal_status", json(R"({"status": [false, null, null]})"), std::nullopt},
      {"report_portal_status", json(R"({"status": null})"),
       "invalid args `status` for command `report_portal_status`: invalid type: null, expected struct "
       "PortalStatus"},
      {"report_portal_status", json(R"({"status": {}})"),
       "invalid args `status` for command `report_portal_status`: missing field `loggedIn`"},
      {"report_portal_status", json(R"({})"),
       "invalid args `status` for command `report_portal_status`: command report_portal_status missing "
       "required "
       "key status"},
      {"report_portal_status", json(R"([{"loggedIn": true}])"),
       "invalid args `status` for command `report_portal_status`: command report_portal_status missing "
       "required "
       "key status"},
      {"report_portal_status", runtime::bridge::Bytes{1, 2}, bytes_status},
      {"report_portal_status", json(R"({"status": [true, null, null, 1]})"),
       "invalid args `status` for command `report_portal_status`: invalid length 4, expected fewer elements "
       "in "
       "array"},
      {"report_portal_status", json(R"({"status": {"loggedIn": 1}})"),
       "invalid args `status` for command `report_portal_status`: invalid type: integer `1`, expected a "
       "boolean"},
      {"show_portal_notification", json(R"({"title": null})"),
       "invalid args `title` for command `show_portal_notification`: invalid type: null, expected a string"},
      {"show_portal_notification", json(R"({"body": "b"})"),
       "invalid args `title` for command `show_portal_notification`: command show_portal_notification "
       "missing "
       "required key title"},
      {"show_portal_notification", json(R"("title")"),
       "invalid args `title` for command `show_portal_notification`: command show_portal_notification "
       "missing "
       "required key title"},
      {"show_portal_notification", runtime::bridge::Bytes{},
       "invalid args `title` for command `show_portal_notification`: command show_portal_notification "
       "expected a "
       "value for key title but the IPC call used a bytes payload"},
      {"show_portal_notification", json(R"({"title": 1, "body": 2})"),
       "invalid args `title` for command `show_portal_notification`: invalid type: integer `1`, expected a "
       "string"},
      {"show_portal_notification", json(R"({"title": "t", "body": 2.5})"),
       "invalid args `body` for command `show_portal_notification`: invalid type: floating point `2.5`, "
       "expected "
       "a string"},
      {"show_portal_notification", json(R"({"title": "t", "body": true})"),
       "invalid args `body` for command `show_portal_notification`: invalid type: boolean `true`, expected a "
       "string"},
      {"show_portal_notification", json(R"({"title": "", "body": null})"), std::nullopt},
  };
  FakeDesktop desk;
  const auto replies = run_commands(desk, cases);
  ASSERT_EQ(replies.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].refusal) {
      EXPECT_EQ(replies[i].kind, Reply::Kind::refusal) << i;
      EXPECT_EQ(replies[i].value, *cases[i].refusal) << i;
    } else {
      EXPECT_EQ(replies[i].kind, Reply::Kind::answer) << i;
      EXPECT_EQ(replies[i].value, nullptr) << i;
    }
  }
  EXPECT_EQ(desk.toasts().size(), 1u);  // only the valid request made a toast
}

TEST(ShellCommands, OtherNamesAreNotHandledAndLeftForTheDispatcher) {
  FakeDesktop desk;
  auto replies = std::make_shared<std::vector<Reply>>();
  desk.then([&] {
    // Names must match exactly: different case, a trailing space, a prefix or a shortened name are
    // all declined. A declined call stays pending with no reply, so the dispatcher can still
    // handle it.
    for (const char* name : {"Report_portal_status", "report_portal_status ", "plugin:report_portal_status",
                             "show_portal_notificatio", ""}) {
      auto call = harness::page_call(name, nlohmann::json::object(), replies);
      EXPECT_FALSE(shell::handle_shell_command(call, desk.app())) << name;
      EXPECT_TRUE(call.responder.pending()) << name;
    }
  });
  harness::run_shell(desk, {"vorn-desktop", "--hidden"});
  EXPECT_TRUE(replies->empty());
}

TEST(ShellCommands, ReportSetsTheStatusItemAndTooltipEveryTime) {
  FakeDesktop desk;
  auto replies = std::make_shared<std::vector<Reply>>();
  std::size_t mark = 0;
  desk.then([&] {
    mark = desk.log_size();
    for (int i = 0; i < 2; ++i) {
      auto call = harness::page_call(
          "report_portal_status",
          json(R"({"status": {"loggedIn": true, "teacherName": "김교사", "realtime": "connected"}})"),
          replies);
      // The same status is reported twice, and the item and tooltip are set again each time rather
      // than skipped as unchanged.
      shell::handle_shell_command(call, desk.app());
    }
    auto bad = harness::page_call("report_portal_status", json(R"({"status": 3})"), replies);
    shell::handle_shell_command(bad, desk.app());
  });
  harness::run_shell(desk, {"vorn-desktop", "--hidden"});
  const auto log = desk.log_since(mark);
  // The tooltip is a fixed title line, then a newline, then the same status text that the menu
  // item shows.
  EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 4),
              testing::ElementsAre("menu item status: set_text 김교사, 연결됨",
                                   "tray main: set_tooltip Horalis - 교사용\n김교사, 연결됨",
                                   "menu item status: set_text 김교사, 연결됨",
                                   "tray main: set_tooltip Horalis - 교사용\n김교사, 연결됨"));
  EXPECT_EQ(log[4], "tray main: removed");  // the bad report changed nothing
}

TEST(ShellCommands, StatusItemOnlyWithoutTrayIconAndFailuresIgnored) {
  FakeDesktop desk;
  // set_text fails on every call, yet the tooltip is still set and both calls are answered.
  desk.failing.insert("menu.set_text");
  auto replies = std::make_shared<std::vector<Reply>>();
  std::size_t mark = 0;
  desk.then([&] {
    mark = desk.log_size();
    auto call =
        harness::page_call("report_portal_status", json(R"({"status": [true, null, null]})"), replies);
    shell::handle_shell_command(call, desk.app());
    desk.app().remove_tray_by_id("main");
    auto again =
        harness::page_call("report_portal_status", json(R"({"status": [false, null, null]})"), replies);
    // With the tray removed, the second report changes only the status item's text.
    shell::handle_shell_command(again, desk.app());
  });
  harness::run_shell(desk, {"vorn-desktop", "--hidden"});
  std::vector<std::string> status_and_tray;
  for (const auto& line : desk.log_since(mark)) {
    if (line.starts_with("menu item status: set_text") || line.starts_with("tray main:"))
      status_and_tray.push_back(line);
  }
  EXPECT_THAT(status_and_tray,
              testing::ElementsAre("menu item status: set_text 교사, 연결 확인 중",
                                   "tray main: set_tooltip Horalis - 교사용\n교사, 연결 확인 중",
                                   "tray main: removed", "menu item status: set_text 로그인 필요"));
  EXPECT_EQ(replies->size(), 2u);
}

TEST(ToastDocument, ElevenLinesWithAndWithoutBody) {
  // The document keeps its fixed indentation and blank lines. A missing body leaves its line
  // empty, while an empty body string still adds a second text element.
  const std::string without_body =
      "<toast duration=\"short\" >\n"
      "                <visual>\n"
      "                    <binding template=\"ToastGeneric\">\n"
      "                        \n"
      "                        <text id=\"1\">제목</text>\n"
      "                        \n"
      "                    </binding>\n"
      "                </visual>\n"
      "                \n"
      "                \n"
      "            </toast>";
  EXPECT_EQ(
      runtime::core::toast_document("제목", std::nullopt, runtime::core::ToastDuration::short_duration, 10),
      without_body);
  const std::string with_empty_body =
      runtime::core::toast_document("t", std::string(), runtime::core::ToastDuration::short_duration, 10);
  EXPECT_THAT(
      with_empty_body,
      testing::HasSubstr("\n                        <text id=\"1\">t</text><text id=\"2\"></text>\n"));
}

TEST(ToastDocument, EscapesFiveCharactersOnlyAndOldSystemsTemplate) {
  // Only the five XML special characters are replaced; newline, tab and control bytes pass through
  // unchanged. A last argument of 6 selects ToastText04, while 7 and 10 give ToastGeneric.
  const std::string doc = runtime::core::toast_document("a<b>&\"c'\n\t\x01", std::string("<&>"),
                                                        runtime::core::ToastDuration::short_duration, 6);
  EXPECT_THAT(doc, testing::HasSubstr("<binding template=\"ToastText04\">"));
  EXPECT_THAT(doc, testing::HasSubstr("<text id=\"1\">a&lt;b&gt;&amp;&quot;c&apos;\n\t\x01</text><text "
                                      "id=\"2\">&lt;&amp;&gt;</text>"));
  EXPECT_THAT(
      runtime::core::toast_document("x", std::nullopt, runtime::core::ToastDuration::short_duration, 7),
      testing::HasSubstr("ToastGeneric"));
}

TEST(ToastAppId, DevelopmentMarkers) {
  const std::string id(config::settings::app_identifier);
  const std::string dev(shell::dev_toast_app_id);
  struct Case {
    const char* exe;
    bool dev;
  };
  // The development id is chosen only when the executable sits directly in a backslash-separated
  // "\target\debug\" or "\target\release\" folder, matched case-sensitively with "target" as a
  // whole folder name. Paths with forward slashes, a deeper folder, no leading backslash or no
  // folder at all keep the normal id.
  const Case cases[] = {
      {"C:\\work\\app\\target\\debug\\vorn-desktop.exe", true},
      {"C:\\work\\app\\target\\release\\vorn-desktop.exe", true},
      {"C:\\work\\app\\target\\Debug\\vorn-desktop.exe", false},
      {"C:\\work\\app\\target\\debug\\deps\\vorn-desktop.exe", false},
      {"C:\\work\\app\\mytarget\\debug\\vorn-desktop.exe", false},
      {"C:\\work\\app\\my-target\\release\\vorn-desktop.exe", false},
      {"C:\\work\\apptarget\\debug\\vorn-desktop.exe", false},
      {"C:/work/app/target/debug/vorn-desktop.exe", false},
      {"/home/t/app/target/release/vorn-desktop", false},
      {"C:\\Program Files\\Horalis\\vorn-desktop.exe", false},
      {"\\target\\debug\\x.exe", true},
      {"target\\debug\\x.exe", false},
      {"vorn-desktop.exe", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::toast_app_id(std::string(c.exe), id), c.dev ? dev : id) << c.exe;
  }
  // When the executable path cannot be read, the normal id is used.
  EXPECT_EQ(shell::toast_app_id(runtime::unexpected(runtime::core::OsError{2, "x"}), id), id);
  EXPECT_EQ(dev.size(), 76u);
}

TEST(ShowNotification, FailureRefusesWithTheWindowsApiErrorText) {
  struct Case {
    runtime::core::ToastError error;
    const char* refusal;
  };
  // The refusal is "Windows API error: " followed by the system message with its trailing CRLF
  // trimmed and the code as eight uppercase hex digits in brackets; an empty message leaves only
  // the hex code.
  const Case cases[] = {
      {{static_cast<std::int32_t>(0xC00CE508u), "Invalid character in the document.\r\n"},
       "Windows API error: Invalid character in the document. (0xC00CE508)"},
      {{static_cast<std::int32_t>(0x80070490u), ""}, "Windows API error: 0x80070490"},
  };
  for (const auto& c : cases) {
    FakeDesktop desk;
    desk.toast_error = c.error;
    auto replies = std::make_shared<std::vector<Reply>>();
    desk.then([&] {
      auto call = harness::page_call("show_portal_notification", json(R"({"title": "t"})"), replies);
      shell::handle_shell_command(call, desk.app());
    });
    harness::run_shell(desk, {"vorn-desktop", "--hidden"});
    ASSERT_EQ(replies->size(), 1u);
    EXPECT_EQ((*replies)[0].kind, Reply::Kind::refusal);
    EXPECT_EQ((*replies)[0].value, c.refusal);
  }
}

}  // namespace
