// The program's shell on the GTK backend, in-process under Xvfb: each test
// starts the shell as main() does, drives it from the event loop through the
// probe (the tray, the window, pages in the web view) and ends it with the
// tray menu's "종료".
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/build_settings.h"
#include "runtime/autostart/xdg_store.h"
#include "runtime/gtk/gtk_platform.h"
#include "runtime/gtk/probe.h"
#include "src/shell.h"

namespace {

namespace probe = runtime::gtk::probe;
using nlohmann::json;
using namespace std::chrono_literals;

// The title the probe finds the main window by. The app and window name answers in the bridge test
// expect this same text.
constexpr std::string_view title = "Horalis - 교사용";
// The title, a newline, then the same text the disabled first tray menu entry shows while signed
// out.
constexpr std::string_view signed_out_tooltip = "Horalis - 교사용\n로그인 필요";

std::string portal_page(std::string_view path) {
  return "https://" + std::string(config::settings::portal_host) + std::string(path);
}

// code keeps -1 unless shell_main returns; diagnostics holds everything the shell wrote to its
// diagnostics stream.
struct ProgramRun {
  int code = -1;
  std::string diagnostics;
};

// Starts the shell with `args` as main() does and runs `driver` on its event
// loop once window "main" and the tray exist; "종료" ends it afterwards if the
// driver has not.
ProgramRun run_program(std::vector<std::string> args, std::function<void()> driver) {
  // Registered before shell_main starts the loop. "종료" is chosen even when the window never
  // appeared or the driver left early on a failed ASSERT, so shell_main always gets a way to
  // return instead of hanging the test binary.
  probe::start([driver = std::move(driver)] {
    const bool ready =
        probe::pump_until([] { return probe::window_state(title).exists && !probe::tray_menu().empty(); });
    EXPECT_TRUE(ready) << "window \"main\" and the tray menu did not appear";
    if (ready) driver();
    probe::choose_tray_menu_item("종료");
  });
  // Lives until after shell_main, because start keeps only its address.
  std::ostringstream diagnostics;
  shell::ShellStart start;
  start.args = std::move(args);
  start.diagnostics = &diagnostics;
  // Wraps the GTK factory so launch at login writes XDG autostart entries. A failed platform is
  // passed on as it is, without the store.
  start.platform = []() -> runtime::Expected<runtime::core::Platform, std::string> {
    auto platform = runtime::gtk::gtk_platform()();
    if (platform)
      platform->launch_at_login =
          runtime::autostart::xdg_launch_at_login(std::string(config::settings::app_identifier));
    return platform;
  };
  ProgramRun run;
  // Blocks until the event loop ends, which the tray's "종료" in the probe task brings about.
  run.code = shell::shell_main(std::move(start));
  run.diagnostics = diagnostics.str();
  return run;
}

// Waits up to 5 s for the main window's viewable flag to reach the wanted value; false on timeout.
bool wait_viewable(bool viewable) {
  return probe::pump_until([viewable] { return probe::window_state(title).viewable == viewable; }, 5s);
}

// The page's call of `command` with the arguments written in script: {"answer": ...} or {"refusal": ...}.
json invoke(std::string_view command, std::string_view args_script) {
  // The command goes through a JSON dump so it lands in the script as a quoted, escaped string
  // literal; args_script is pasted raw, so it is JavaScript, not JSON. A rejected promise becomes
  // {refusal: e}, which lets the result compare with answer() or refusal().
  const std::string body = "try { return {answer: await window.__VORN__.invoke(" + json(command).dump() +
                           ", " + std::string(args_script) + ")}; } catch (e) { return {refusal: e}; }";
  const auto result = probe::run_script(title, body);
  EXPECT_TRUE(result.ok) << result.value;
  // Parsing without exceptions: malformed output gives a discarded value, and a failed script
  // gives null, both of which fail the caller's comparison instead of throwing.
  return result.ok ? json::parse(result.value, nullptr, false) : json();
}

// answer(nullptr) is {"answer": null}, the result of a command that returns nothing.
json answer(json value) { return json{{"answer", std::move(value)}}; }
json refusal(std::string text) { return json{{"refusal", std::move(text)}}; }

TEST(Desktop, StartShowsTheWindowFittedAndCentredWithTheSignedOutTray) {
  probe::WindowState window;
  std::optional<std::string> tooltip;
  std::vector<probe::MenuEntry> menu;
  const auto run = run_program({"vorn-desktop"}, [&] {
    EXPECT_TRUE(wait_viewable(true));
    window = probe::window_state(title);
    tooltip = probe::tray_tooltip();
    menu = probe::tray_menu();
  });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.diagnostics, "");
  // 1920 x 1080 at scale 1: the limit is 1728 x 972, so 1600 x 1000 becomes 1600 x 972, centred.
  EXPECT_TRUE(window.viewable);
  // Offsets follow from centring on the 1920 x 1080 screen main() gives Xvfb: (1920 - 1600) / 2 =
  // 160 and (1080 - 972) / 2 = 54. The 1728 x 972 limit is 90% of each side.
  EXPECT_EQ(window.width, 1600);
  EXPECT_EQ(window.height, 972);
  EXPECT_EQ(window.x, 160);
  EXPECT_EQ(window.y, 54);
  EXPECT_EQ(tooltip, signed_out_tooltip);
  // In order: the disabled status line, a separator, "창 열기" and "종료".
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_FALSE(menu[0].separator);
  EXPECT_EQ(menu[0].text, "로그인 필요");
  EXPECT_FALSE(menu[0].enabled);
  EXPECT_TRUE(menu[1].separator);
  EXPECT_EQ(menu[2].text, "창 열기");
  EXPECT_TRUE(menu[2].enabled);
  EXPECT_EQ(menu[3].text, "종료");
  EXPECT_TRUE(menu[3].enabled);
}

TEST(Desktop, HiddenStartLoadsThePortalUnseenUntilOpenIsChosen) {
  const auto run = run_program({"vorn-desktop", "--hidden"}, [] {
    // The portal cannot be reached here; its failed load still reports the portal's URL.
    EXPECT_TRUE(probe::pump_until(
        [] { return probe::page_url(title) == std::string(config::settings::portal_url); }));
    // Gives a window that was wrongly shown time to map before checking that it stayed unseen.
    probe::pump_for(300ms);
    EXPECT_FALSE(probe::window_state(title).viewable);
    // Opening from the tray after a hidden start fits the window to the same 1600 x 972.
    EXPECT_TRUE(probe::choose_tray_menu_item("창 열기"));
    EXPECT_TRUE(wait_viewable(true));
    const auto window = probe::window_state(title);
    EXPECT_EQ(window.width, 1600);
    EXPECT_EQ(window.height, 972);
  });
  EXPECT_EQ(run.code, 0);
}

TEST(Desktop, CloseRequestHidesTheWindowAndTheProgramRunsOn) {
  const auto run = run_program({"vorn-desktop"}, [] {
    ASSERT_TRUE(wait_viewable(true));
    // The shell answers the close request by hiding the window, not destroying it.
    ASSERT_TRUE(probe::request_close(title));
    EXPECT_TRUE(wait_viewable(false));
    // A short pause so that a late destroy would show up in the exists check.
    probe::pump_for(200ms);
    EXPECT_TRUE(probe::window_state(title).exists);
    EXPECT_EQ(probe::tray_tooltip(), signed_out_tooltip);
    EXPECT_TRUE(probe::choose_tray_menu_item("창 열기"));
    EXPECT_TRUE(wait_viewable(true));
  });
  EXPECT_EQ(run.code, 0);
}

TEST(Desktop, StatusReportsAndSignInPagesSetTheTrayTooltipAndStatusItem) {
  const auto run = run_program({"vorn-desktop", "--hidden"}, [] {
    // Calls are answered only on the portal host, so the page is loaded there even though --hidden
    // keeps it unseen.
    ASSERT_TRUE(probe::load_page(title, "<p>portal</p>", portal_page("/u")));
    EXPECT_EQ(invoke("report_portal_status",
                     "{status: {loggedIn: true, teacherName: '김하늘', realtime: 'connected'}}"),
              answer(nullptr));
    EXPECT_EQ(probe::tray_tooltip(), "Horalis - 교사용\n김하늘, 연결됨");
    EXPECT_EQ(probe::tray_menu().at(0).text, "김하늘, 연결됨");

    // The array form gives loggedIn, teacherName and realtime by position. With a null name the
    // tray shows "교사", and 'connecting' shows as "연결 중".
    EXPECT_EQ(invoke("report_portal_status", "{status: [true, null, 'connecting']}"), answer(nullptr));
    EXPECT_EQ(probe::tray_tooltip(), "Horalis - 교사용\n교사, 연결 중");

    // A refused report leaves the last accepted status in the tray.
    EXPECT_EQ(invoke("report_portal_status", "{status: {}}"),
              refusal("invalid args `status` for command `report_portal_status`: missing field `loggedIn`"));
    EXPECT_EQ(probe::tray_tooltip(), "Horalis - 교사용\n교사, 연결 중");

    // Loading the sign-in path alone returns the tray to the signed-out state, with no status
    // report.
    ASSERT_TRUE(probe::load_page(title, "<p>sign in</p>", portal_page("/u/signin?next=%2Fu")));
    EXPECT_EQ(probe::tray_tooltip(), signed_out_tooltip);
    EXPECT_EQ(probe::tray_menu().at(0).text, "로그인 필요");
  });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.diagnostics, "");
}

TEST(Desktop, BridgeCallsAreAnsweredOrRefusedByThePageUrl) {
  const auto run = run_program({"vorn-desktop"}, [] {
    ASSERT_TRUE(wait_viewable(true));
    ASSERT_TRUE(probe::load_page(title, "<p>portal</p>", portal_page("/u/timetable")));
    EXPECT_EQ(invoke("plugin:app|name", "{}"), answer("Horalis - 교사용"));
    // "undefined" as the argument object is accepted by a command that takes no arguments.
    EXPECT_EQ(invoke("plugin:app|version", "undefined"), answer("0.1.0"));
    EXPECT_EQ(invoke("plugin:window|is_visible", "{}"), answer(true));
    EXPECT_EQ(invoke("plugin:window|title", "{}"), answer("Horalis - 교사용"));
    EXPECT_EQ(invoke("plugin:window|inner_size", "{}"), answer({{"width", 1600}, {"height", 972}}));
    // Read-only window commands are answered; close is denied by the access list and join is not a
    // known command.
    EXPECT_EQ(invoke("plugin:window|close", "{}"), refusal("Command plugin:window|close not allowed by ACL"));
    EXPECT_EQ(invoke("plugin:path|join", "{}"), refusal("Command join not found"));
    // A typed array reaches the shell as a bytes payload, which report_portal_status refuses
    // because it needs a keyed status.
    EXPECT_EQ(
        invoke("report_portal_status", "new Uint8Array([1, 2, 3])"),
        refusal("invalid args `status` for command `report_portal_status`: command report_portal_status "
                "expected a value for key status but the IPC call used a bytes payload"));

    // Launch at login, as an XDG autostart entry under this test's XDG_CONFIG_HOME.
    const auto entry = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "autostart" /
                       (std::string(config::settings::app_identifier) + ".desktop");
    // enable writes the entry file, is_enabled reads it back, and disable turns it off again.
    EXPECT_EQ(invoke("plugin:autostart|enable", "{}"), answer(nullptr));
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_EQ(invoke("plugin:autostart|is_enabled", "{}"), answer(true));
    EXPECT_EQ(invoke("plugin:autostart|disable", "{}"), answer(nullptr));
    EXPECT_EQ(invoke("plugin:autostart|is_enabled", "{}"), answer(false));

    // A title that XML cannot hold fails to load as a toast document.
    const json bad_title = invoke("show_portal_notification", "{title: 'a\\u0001b'}");
    ASSERT_TRUE(bad_title.contains("refusal")) << bad_title.dump();
    const std::string text = bad_title["refusal"].get<std::string>();
    // Only the prefix and suffix of the message are checked; rfind at position 0 tests for a
    // prefix.
    EXPECT_EQ(text.rfind("Windows API error: ", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(" (0xC00CE508)")) << text;

    // The same page on another host is refused everything.
    ASSERT_TRUE(probe::load_page(title, "<p>elsewhere</p>", "https://other.example/u"));
    // Once the page is on another host, even read-only commands and the status report are refused.
    EXPECT_EQ(invoke("plugin:app|name", "{}"), refusal("Command plugin:app|name not allowed by ACL"));
    EXPECT_EQ(invoke("report_portal_status", "{status: {loggedIn: true}}"),
              refusal("Command report_portal_status not allowed by ACL"));
  });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.diagnostics, "");
}

// A listening port on 127.0.0.1. Unserved, it takes connections and never
// answers, so a navigation there stays on its way; served, it answers every
// request with a redirect to `location`.
class LocalServer {
 public:
  // The address starts zeroed, so port 0 asks the kernel for a free port, which getsockname reads
  // back. If any step fails, port_ stays 0, which the test asserts against. fd_ comes from its
  // member initializer before this body runs.
  LocalServer() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (fd_ >= 0 && ::bind(fd_, generic, length) == 0 && ::listen(fd_, 8) == 0 &&
        ::getsockname(fd_, generic, &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  // shutdown makes the redirector's blocked accept fail, so its loop returns and join cannot hang;
  // the descriptor is closed only after the thread is done with it.
  ~LocalServer() {
    ::shutdown(fd_, SHUT_RDWR);
    if (redirector_.joinable()) redirector_.join();
    ::close(fd_);
  }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  int port() const { return port_; }

  // Call at most once: assigning a new thread over a joinable one calls std::terminate. Until this
  // is called, the listen backlog still completes connections, but nothing reads them.
  void redirect_to(const std::string& location) {
    redirector_ = std::thread([fd = fd_, location] {
      const std::string reply = "HTTP/1.1 302 Found\r\nLocation: " + location +
                                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      // Serves one connection at a time until accept fails, which the destructor's shutdown
      // causes.
      for (;;) {
        const int client = ::accept(fd, nullptr, nullptr);
        if (client < 0) return;
        // The request is read once and ignored, so any path gets the same 302. MSG_NOSIGNAL keeps
        // a client that has already gone from raising SIGPIPE in the test process.
        char request[4096];
        (void)::recv(client, request, sizeof request, 0);
        (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(client);
      }
    });
  }

 private:
  // Declared first, so it is created before port_ and before the constructor body uses it.
  int fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int port_ = 0;
  std::thread redirector_;
};

TEST(Desktop, CallsAreDecidedByTheShownPageNotByARedirectOnItsWay) {
  // A page elsewhere leaves through a redirect to a local page that does not
  // answer; WebKit then reports the local address while the page elsewhere is
  // still shown and calls.
  LocalServer silent;
  LocalServer redirector;
  ASSERT_NE(silent.port(), 0);
  ASSERT_NE(redirector.port(), 0);
  // The target is on the unserved server, so the redirect's destination never loads and the
  // navigation stays pending.
  const std::string local_page = "http://vorn.localhost:" + std::to_string(silent.port()) + "/";
  redirector.redirect_to(local_page);
  // The page leaves through the redirector on the loopback address, and its 302 sends the engine
  // on to local_page.
  const std::string leave = "http://127.0.0.1:" + std::to_string(redirector.port()) + "/";
  const auto run = run_program({"vorn-desktop", "--hidden"}, [&] {
    ASSERT_TRUE(probe::load_page(title, "<p>elsewhere</p>", "https://other.example/u"));
    // The script sets the location, waits a second for the redirect to be followed, then calls
    // from the document that is still shown.
    const auto result = probe::run_script(title, "location.href = " + json(leave).dump() + R"(;
        await new Promise(done => setTimeout(done, 1000));
        try { return {answer: await window.__VORN__.invoke('plugin:app|name', {})}; }
        catch (e) { return {refusal: e}; })");
    ASSERT_TRUE(result.ok) << result.value;
    // The engine already reports the local page, yet the call is refused because the shown page is
    // on another host.
    EXPECT_EQ(probe::page_url(title), local_page);
    EXPECT_EQ(json::parse(result.value), refusal("Command plugin:app|name not allowed by ACL"));
  });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.diagnostics, "");
}

TEST(Desktop, ACallWithAnotherKeyGetsNoAnswerAndOneLine) {
  const auto run = run_program({"vorn-desktop", "--hidden"}, [] {
    ASSERT_TRUE(probe::load_page(title, "<p>portal</p>", portal_page("/u")));
    // Posts straight to the message handler, past __VORN__, with a key the shell never issued.
    const auto result =
        probe::run_script(title,
                          "const reply = await window.webkit.messageHandlers.__vornBridge.postMessage("
                          "{key: 'forged-key-1234567890', cmd: 'plugin:app|name', args: '{}'});"
                          "return {reply: reply === undefined ? 'none' : reply};");
    ASSERT_TRUE(result.ok) << result.value;
    // A message with a wrong key gets no reply, so the promise resolves to undefined.
    EXPECT_EQ(json::parse(result.value), (json{{"reply", "none"}}));
  });
  EXPECT_EQ(run.code, 0);
  // The forged call leaves exactly one diagnostics line, and that line names the key.
  EXPECT_EQ(std::count(run.diagnostics.begin(), run.diagnostics.end(), '\n'), 1) << run.diagnostics;
  EXPECT_NE(run.diagnostics.find("forged-key-1234567890"), std::string::npos) << run.diagnostics;
}

TEST(Desktop, TheScriptApiIsInTheTopFrameOnly) {
  const auto run = run_program({"vorn-desktop", "--hidden"}, [] {
    // A srcdoc frame is same-origin, so the script can read its contentWindow.__VORN__.
    ASSERT_TRUE(
        probe::load_page(title, "<p>portal</p><iframe srcdoc='<p>inner</p>'></iframe>", portal_page("/u")));
    const auto result = probe::run_script(title, R"(
        const frame = document.querySelector('iframe');
        if (frame.contentDocument.readyState !== 'complete') await new Promise(done => frame.onload = done);
        return {
          top: typeof window.__VORN__,
          members: Object.keys(window.__VORN__).sort(),
          frame: typeof frame.contentWindow.__VORN__,
          notification: await Notification.requestPermission(),
          permission: Notification.permission,
          autostart: Object.keys(window.__VORN__.autostart).sort(),
        };)");
    ASSERT_TRUE(result.ok) << result.value;
    EXPECT_EQ(json::parse(result.value),
              (json{{"top", "object"},
                    {"members", {"app", "autostart", "invoke", "notification", "window"}},
                    {"frame", "undefined"},
                    {"notification", "granted"},
                    {"permission", "granted"},
                    {"autostart", {"disable", "enable", "isEnabled"}}}));
  });
  EXPECT_EQ(run.code, 0);
}

}  // namespace

// Runs the tests on a screen and a session bus of their own: without them,
// the binary runs itself again under xvfb-run and dbus-run-session, with the
// XDG folders in a temporary folder that it removes at the end.
int main(int argc, char** argv) {
  // The variable marks the second run and also holds the path of the temporary folder to remove.
  if (!std::getenv("VORN_GUI_TEST_SCREEN")) {
    char home_template[] = "/tmp/vorn-gui-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and returns null on failure.
    const char* home = mkdtemp(home_template);
    if (!home) return 1;
    setenv("VORN_GUI_TEST_SCREEN", home, 1);
    // These settings are inherited through exec by xvfb-run, dbus-run-session and the tests, so
    // autostart entries land under the temporary folder.
    setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (std::string(home) + "/cache").c_str(), 1);
    // Keeps GTK from loading its accessibility bridge in the test session.
    setenv("NO_AT_BRIDGE", "1", 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    // -a picks a free display number; the 1920 x 1080 screen is what the window size checks
    // expect.
    std::vector<std::string> words = {"xvfb-run",         "-a", "-s", "-screen 0 1920x1080x24 -nolisten tcp",
                                      "dbus-run-session", "--", self};
    // Test flags such as gtest filters are passed on to the second run.
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    std::vector<char*> command;
    // execvp takes a null-terminated char* array; the pointers stay valid because words is not
    // changed afterwards.
    for (auto& word : words) command.push_back(word.data());
    command.push_back(nullptr);
    // execvp returns only on failure. On success this process is replaced, so the cleanup below is
    // done by the run under Xvfb.
    execvp(command[0], command.data());
    perror("xvfb-run");
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::error_code ignored;
  // Errors are ignored so that cleanup never changes the tests' exit status.
  std::filesystem::remove_all(std::getenv("VORN_GUI_TEST_SCREEN"), ignored);
  return status;
}
