#!/usr/bin/python3
"""End-to-end tests of vorn-desktop: the built program, started as a user starts
it, against the fixture portal, in the environment of e2e_harness.py.

Usage (as root):
  test_vorn_desktop.py --program PATH [--out DIR] [--app-id ID]
                       [--bridge-handler NAME] [--bridge-key-field FIELD] [TestClass ...]

--out is where the screenshots (window.png, tray-menu.png, tray-tooltip.png)
and the run's files go. --bridge-handler names the page's script message
handler (window.webkit.messageHandlers.<name>, default __vornBridge) and
--bridge-key-field the field of the posted message that carries the run's key
(a dotted path, default key).
"""

import argparse
import json
import os
import sys
import time
import unittest

sys.dont_write_bytecode = True  # nothing generated in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_harness as h  # noqa: E402

TITLE = "Horalis - 교사용"
SIGNED_OUT = "로그인 필요"
MENU_AT_START = [(SIGNED_OUT, False), ("창 열기", True), ("종료", True)]
SCREEN_W, SCREEN_H = 1920, 1080

OPTIONS = None
ENV = None


def js(value):
    return json.dumps(value, ensure_ascii=False)


class ProgramCase(unittest.TestCase):
    """Starts the program and talks to its portal page."""

    def start(self, *args, quiet=True, **env):
        """Starts the program. With quiet, its standard error must stay empty but for
        the lines the test adds to process.expected_stderr (checked at the end)."""
        started = time.monotonic()
        requests_before = ENV.portal.request_count()
        process = ENV.spawn([OPTIONS.program, *args], name=self.id().rsplit(".", 1)[-1], **env)
        self.addCleanup(process.stop)
        if quiet:
            self.addCleanup(self.assert_quiet, process)
        process.since = started
        process.requests_before = requests_before
        process.expected_stderr = []
        return process

    def assert_quiet(self, process):
        lines = [line for line in process.stderr().splitlines() if line not in process.expected_stderr]
        self.assertEqual(lines, [], "the program wrote to standard error")
        with open(process.stdout_path, "rb") as f:
            self.assertEqual(f.read(), b"", "the program wrote to standard output")

    def until(self, process, predicate, timeout, what):
        """Waits for predicate(); fails at once, with the program's exit code and
        standard error, when the program ends before."""
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if not process.alive():
                self.fail(f"the program ended with code {process.wait(0)} while waiting for {what}; "
                          f"standard error: {process.stderr()[-2000:]!r}")
            if time.monotonic() >= deadline:
                self.fail(f"timed out after {timeout} s waiting for {what}")
            time.sleep(0.1)

    def portal_page(self, process, path="/u", host=h.PORTAL_HOST, timeout=40):
        return self.until(
            process, lambda: ENV.portal.wait_page(host=host, path=path, since_time=process.since, timeout=0.4),
            timeout, f"a page of https://{host}{path} in the program")

    def go(self, page, url, timeout=30):
        """Navigates the web view from `page` to url; gives the new page."""
        since = time.monotonic()
        self.assertEqual(ENV.portal.run(page, f"setTimeout(() => location.href = {js(url)}, 20);"),
                         ("ok", None))
        host, path = url.split("://", 1)[1].split("/", 1)
        path = "/" + path.split("?", 1)[0].split("#", 1)[0]
        new = ENV.portal.wait_page(host=host, path=path, since_time=since, timeout=timeout)
        self.assertIsNotNone(new, f"the program never showed {url}")
        return new

    def invoke(self, page, command, args=None):
        code = f"return await window.__VORN__.invoke({js(command)}, {js(args)});" if args is not None \
            else f"return await window.__VORN__.invoke({js(command)});"
        return ENV.portal.run(page, code)

    def window(self, process, viewable=True, timeout=15):
        """The program's top-level window "main" once it is (or is no longer) mapped."""
        if viewable:
            return self.until(process, lambda: ENV.x.viewable(TITLE, pid=process.pid), timeout,
                              f'window "{TITLE}" to be mapped')
        self.until(process, lambda: not ENV.x.viewable(TITLE, pid=process.pid), timeout,
                   f'window "{TITLE}" to be unmapped')
        return None

    def tray_icon(self, process, timeout=15):
        return self.until(process, lambda: ENV.x.tray_icons(pid=process.pid), timeout,
                          "the program's tray icon in the tray")[0]

    def open_tray_menu(self, process):
        ENV.x.click(*self.tray_icon(process).centre(), 3)
        self.assertTrue(ENV.x.wait(ENV.x.popup_menus, 5), "no menu opened on a right click of the tray icon")

    def menu_items(self, process):
        import a11y
        return ENV.x.wait(lambda: a11y.open_menu_items(ENV.display, process.pid), 5)

    def close_menu(self):
        ENV.x.keys("Escape")
        ENV.x.wait(lambda: not ENV.x.popup_menus(), 3)

    def shot(self, name):
        return ENV.screenshot(os.path.join(OPTIONS.out, name))


class Startup(ProgramCase):
    def test_start_maps_window_main_and_loads_the_portal(self):
        process = self.start()
        window = self.window(process)
        self.until(process, lambda: ENV.portal.wait_request(
            "/u", host=h.PORTAL_HOST, since=process.requests_before, timeout=0.4), 30,
                   "a request of https://www.horalis.example/u")
        self.portal_page(process)
        self.assertTrue(ENV.portal.wait_beacon(process.since, host=h.PORTAL_HOST, path="/u", timeout=30))
        self.tray_icon(process)
        # Fitted to the 1920 x 1080 screen (at most 90 % of it) and centred.
        window = ENV.x.wait(lambda: ENV.x.viewable(TITLE, pid=process.pid), 5)
        self.assertLessEqual((window.width, window.height), (1728, 972), window)
        self.assertLessEqual(window.height, 972, window)
        self.assertAlmostEqual(window.x + window.width / 2, SCREEN_W / 2, delta=2, msg=str(window))
        self.assertAlmostEqual(window.y + window.height / 2, SCREEN_H / 2, delta=2, msg=str(window))
        time.sleep(0.5)  # let the page paint
        self.shot("window.png")

    def test_hidden_start_loads_the_portal_unmapped_and_a_left_click_shows_it(self):
        process = self.start("--hidden")
        self.until(process, lambda: ENV.portal.wait_request(
            "/u", host=h.PORTAL_HOST, since=process.requests_before, timeout=0.4), 30,
                   "a request of https://www.horalis.example/u")
        self.portal_page(process)
        icon = self.tray_icon(process)
        self.assertEqual(ENV.x.find(title=TITLE, pid=process.pid, viewable=True), [])
        time.sleep(0.5)
        self.assertEqual(ENV.x.find(title=TITLE, pid=process.pid, viewable=True), [])
        ENV.x.click(*icon.centre(), 1)
        self.window(process)
        self.assertTrue(process.alive())

    def test_without_a_display_the_program_exits_with_101(self):
        process = self.start(DISPLAY=None, WAYLAND_DISPLAY=None, quiet=False)
        code = process.wait(30)
        self.assertEqual(code, 101, process.stderr())
        self.assertEqual(len(process.stderr().strip().splitlines()), 1, process.stderr())


class Bridge(ProgramCase):
    """Calls from the portal's pages over the script bridge."""

    def setUp(self):
        self.process = self.start()
        self.page = self.portal_page(self.process)

    def test_status_reports_are_answered_with_null_and_malformed_ones_refused(self):
        prefix = "invalid args `status` for command `report_portal_status`: "
        cases = [
            ({"status": {"loggedIn": True, "teacherName": "김선생", "realtime": "connected"}}, ("ok", None)),
            ({"status": {"loggedIn": False}, "extra": 1}, ("ok", None)),
            ({"status": [True, None, "connecting"]}, ("ok", None)),
            ({"status": {}}, ("error", prefix + "missing field `loggedIn`")),
            ({"status": None}, ("error", prefix + "invalid type: null, expected struct PortalStatus")),
            ({}, ("error", prefix + "command report_portal_status missing required key status")),
            ({"status": {"loggedIn": 1}}, ("error", prefix + "invalid type: integer `1`, expected a boolean")),
            ({"status": [True, None, None, 4]},
             ("error", prefix + "invalid length 4, expected fewer elements in array")),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.invoke(self.page, "report_portal_status", args), expected)

    def test_notification_arguments_are_checked(self):
        prefix = "invalid args `title` for command `show_portal_notification`: "
        ENV.recorder.reset()
        self.assertEqual(self.invoke(self.page, "show_portal_notification", {"title": None, "body": "x"}),
                         ("error", prefix + "invalid type: null, expected a string"))
        self.assertEqual(self.invoke(self.page, "show_portal_notification", {"body": "x"}),
                         ("error", prefix + "command show_portal_notification missing required key title"))
        time.sleep(0.3)
        self.assertEqual(ENV.recorder.recorded(), [])

    def test_pages_outside_the_portal_origins_are_refused(self):
        self.assertEqual(self.invoke(self.page, "plugin:window|close"),
                         ("error", "Command plugin:window|close not allowed by ACL"))
        self.assertEqual(self.invoke(self.page, "no_such_command", {}),
                         ("error", "Command no_such_command not allowed by ACL"))
        page = self.page
        for host in (h.OTHER_HOST, h.SUBDOMAIN_HOST, h.NESTED_HOST):
            with self.subTest(host=host):
                page = self.go(page, f"https://{host}/u")
                self.assertEqual(
                    self.invoke(page, "report_portal_status", {"status": {"loggedIn": False}}),
                    ("error", "Command report_portal_status not allowed by ACL"))
                self.assertEqual(ENV.portal.run(page, "return await window.__VORN__.autostart.isEnabled();"),
                                 ("error", "Command plugin:autostart|is_enabled not allowed by ACL"))
        # The service's own domain is one of the portal's origins.
        page = self.go(page, f"https://{h.SERVICE_DOMAIN}/u/timetable")
        self.assertEqual(self.invoke(page, "report_portal_status", {"status": {"loggedIn": False}}),
                         ("ok", None))

    def test_a_call_with_a_wrong_key_gets_no_answer_and_one_line_on_stderr(self):
        before = len(self.process.stderr())
        status, outcome = ENV.portal.run(self.page, FORGED_CALL_JS % {
            "handler": js(OPTIONS.bridge_handler), "field": js(OPTIONS.bridge_key_field),
            "name": js("진짜선생"), "forged_name": js("위조선생")}, timeout=20)
        self.assertEqual(status, "ok", outcome)
        self.assertFalse(outcome["outcome"]["answered"], f"a forged call was answered: {outcome}")
        self.assertNotEqual(outcome["realKey"], outcome["forgedKey"])
        ENV.x.wait(lambda: "\n" in self.process.stderr()[before:], 3)
        lines = self.process.stderr()[before:].splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(outcome["forgedKey"], lines[0])
        self.assertIn(OPTIONS.bridge_key_field.rsplit(".", 1)[-1], lines[0])
        self.assertNotIn(outcome["realKey"], lines[0])
        self.process.expected_stderr.append(lines[0])
        # No handler ran: the status item shows the genuine call's name.
        self.open_tray_menu(self.process)
        self.assertEqual(self.menu_items(self.process)[0], ("진짜선생, 연결 확인 중", False))
        self.close_menu()
        # The bridge still answers genuine calls.
        self.assertEqual(self.invoke(self.page, "report_portal_status", {"status": {"loggedIn": False}}),
                         ("ok", None))

    def test_autostart_enable_query_and_disable_from_the_portal(self):
        entry = os.path.join(ENV.autostart_dir(), OPTIONS.app_id + ".desktop")
        api = "return await window.__VORN__.autostart.%s();"
        self.assertFalse(os.path.exists(entry))
        self.assertEqual(ENV.portal.run(self.page, api % "isEnabled"), ("ok", False))
        self.assertEqual(ENV.portal.run(self.page, api % "enable"), ("ok", None))
        self.assertTrue(os.path.isfile(entry), f"no autostart entry at {entry}")
        with open(entry, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("--hidden", text)
        self.assertTrue(os.path.realpath(OPTIONS.program) in text or os.path.abspath(OPTIONS.program) in text,
                        text)
        self.assertEqual(ENV.portal.run(self.page, api % "isEnabled"), ("ok", True))
        self.assertEqual(ENV.portal.run(self.page, api % "enable"), ("ok", None))
        self.assertEqual(os.listdir(ENV.autostart_dir()), [OPTIONS.app_id + ".desktop"])
        self.assertEqual(ENV.portal.run(self.page, api % "disable"), ("ok", None))
        self.assertFalse(os.path.exists(entry))
        self.assertEqual(ENV.portal.run(self.page, api % "isEnabled"), ("ok", False))
        status, text = ENV.portal.run(self.page, api % "disable")
        self.assertEqual(status, "error", "disable without an entry was not refused")
        self.assertIn("(os error ", text)


class Notifications(ProgramCase):
    def test_a_notification_reaches_the_server_and_its_click_shows_the_hidden_window(self):
        ENV.recorder.reset()
        process = self.start("--hidden")
        page = self.portal_page(process)
        self.assertEqual(self.invoke(page, "show_portal_notification",
                                     {"title": "시간표 변경", "body": "3교시 <수학> & 과학"}), ("ok", None))
        found = ENV.recorder.wait(lambda n: n["summary"] == "시간표 변경", timeout=10)
        self.assertEqual(len(found), 1, ENV.recorder.recorded())
        note = found[0]
        self.assertEqual(note["app_name"], OPTIONS.app_id)
        self.assertIn(note["body"], ("3교시 <수학> & 과학", "3교시 &lt;수학&gt; &amp; 과학"))
        self.assertIn("default", note["actions"][0::2])
        # A request without a body makes a second notification.
        self.assertEqual(self.invoke(page, "show_portal_notification", {"title": "제목만", "body": None}),
                         ("ok", None))
        second = ENV.recorder.wait(lambda n: n["summary"] == "제목만", timeout=10)
        self.assertEqual([n["body"] for n in second], [""])
        self.assertEqual(ENV.x.find(title=TITLE, pid=process.pid, viewable=True), [])
        ENV.recorder.click(note["id"], "default")
        self.window(process)
        self.assertTrue(process.alive())

    def test_the_pages_notification_interfaces_reach_the_server(self):
        ENV.recorder.reset()
        process = self.start("--hidden")
        page = self.portal_page(process)
        standard = """
            const shown = new Promise((resolve) => {
              const n = new Notification("표준 알림", {body: "본문 1"});
              n.onshow = () => resolve("show");
              n.onerror = () => resolve("error");
            });
            return [await Notification.requestPermission(), Notification.permission, await shown];"""
        self.assertEqual(ENV.portal.run(page, standard), ("ok", ["granted", "granted", "show"]))
        self.assertEqual(ENV.portal.run(page, """return await __VORN__.notification.sendNotification(
                                                     {title: "API 알림", body: "본문 2"});"""), ("ok", None))
        for title, body in [("표준 알림", "본문 1"), ("API 알림", "본문 2")]:
            with self.subTest(title=title):
                found = ENV.recorder.wait(lambda n, t=title: n["summary"] == t, timeout=10)
                self.assertEqual([(n["app_name"], n["body"]) for n in found], [(OPTIONS.app_id, body)])


class WindowAndTray(ProgramCase):
    def test_the_window_managers_close_hides_the_window_and_the_program_runs_on(self):
        process = self.start()
        window = self.window(process)
        self.portal_page(process)
        ENV.x.request_close(window)
        self.window(process, viewable=False, timeout=5)
        time.sleep(0.5)
        self.assertTrue(process.alive(), "the program ended on a close request")
        page = self.portal_page(process)  # the page is still there and answering
        self.assertEqual(ENV.portal.run(page, "return location.pathname;"), ("ok", "/u"))
        # "창 열기" brings it back.
        self.open_tray_menu(process)
        ENV.x.keys("Down", "Return")
        self.window(process)

    def test_status_reports_show_in_the_tray_menu_and_sign_in_pages_reset_them(self):
        process = self.start()
        page = self.portal_page(process)
        self.open_tray_menu(process)
        self.assertEqual(self.menu_items(process), MENU_AT_START)
        self.close_menu()
        for status, text in [({"loggedIn": True, "teacherName": "김선생", "realtime": "connected"},
                              "김선생, 연결됨"),
                             ({"loggedIn": True}, "교사, 연결 확인 중"),
                             ({"loggedIn": True, "teacherName": "박", "realtime": "Connected"}, "박, 연결 끊김")]:
            with self.subTest(status=status):
                self.assertEqual(self.invoke(page, "report_portal_status", {"status": status}), ("ok", None))
                self.open_tray_menu(process)
                self.assertEqual(self.menu_items(process),
                                 [(text, False), ("창 열기", True), ("종료", True)])
                self.close_menu()
        # The tooltip is not readable over X or AT-SPI; keep a picture of it.
        ENV.x.move(*self.tray_icon(process).centre())
        time.sleep(1.2)
        self.shot("tray-tooltip.png")
        self.go(page, f"https://{h.PORTAL_HOST}/u/signin?next=/u")
        self.open_tray_menu(process)
        self.assertEqual(self.menu_items(process), MENU_AT_START)
        self.close_menu()

    def test_quit_from_the_tray_menu_ends_the_program_with_0(self):
        process = self.start("--hidden")
        self.portal_page(process)
        self.open_tray_menu(process)
        time.sleep(0.3)
        self.shot("tray-menu.png")
        ENV.x.keys("Down", "Down", "Return")  # "창 열기", then "종료"
        self.assertEqual(process.wait(15), 0, process.stderr())
        self.assertTrue(ENV.x.wait(lambda: not ENV.x.tray_icons(pid=process.pid), 5))


# Runs in the portal page: watches one genuine call of the page script API (a
# status report with one teacher name) to learn the run's key, then posts the
# same message with another key and another name straight to the message handler. The program releases a wrong-key call unanswered, and WebKit
# then resolves the raw postMessage promise with undefined: that carries nothing
# from the program and counts as no answer, as does no settling within two seconds.
FORGED_CALL_JS = r"""
const handlerName = %(handler)s, keyField = %(field)s;
const name = %(name)s, forgedName = %(forged_name)s;
const handlers = window.webkit && window.webkit.messageHandlers;
const target = handlers && handlers[handlerName];
if (!target) throw "the page has no message handler named " + handlerName;
const proto = Object.getPrototypeOf(target);
const original = proto.postMessage;
let captured = null;
proto.postMessage = function (message) {
  if (captured === null) captured = message;
  return original.call(this, message);
};
try {
  await window.__VORN__.invoke("report_portal_status", {status: {loggedIn: true, teacherName: name}});
} finally {
  proto.postMessage = original;
}
if (captured === null) throw "the page script API posted nothing to " + handlerName;
const message = JSON.parse(JSON.stringify(captured));
const path = keyField.split(".");
let holder = message;
for (const k of path.slice(0, -1)) holder = holder[k];
const last = path[path.length - 1];
const realKey = holder[last];
if (typeof realKey !== "string" || realKey.length !== 20)
  throw "no 20-character key in field " + keyField + ": " + JSON.stringify(message);
const forgedKey = "e2eForgedKey" + Math.random().toString(36).slice(2, 10).padEnd(8, "x");
(function rename(node) {
  for (const k of Object.keys(node)) {
    if (typeof node[k] === "string") node[k] = node[k].split(name).join(forgedName);
    else if (node[k] && typeof node[k] === "object") rename(node[k]);
  }
})(message);
holder[last] = forgedKey;
const outcome = await Promise.race([
  Promise.resolve(original.call(target, message)).then(
    (v) => (v === undefined ? {answered: false, settled: "undefined"}
                            : {answered: true, value: JSON.stringify(v)}),
    (e) => ({answered: true, error: String(e)})),
  __e2e.sleep(2000).then(() => ({answered: false, settled: "pending"}))]);
return {realKey: realKey, forgedKey: forgedKey, outcome: outcome};
"""


def main():
    global OPTIONS, ENV
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True, help="the vorn-desktop executable")
    parser.add_argument("--out", default=os.path.join(os.getcwd(), "e2e-output"))
    parser.add_argument("--app-id", default="example.horalis.desktop")
    parser.add_argument("--bridge-handler", default="__vornBridge")
    parser.add_argument("--bridge-key-field", default="key")
    parser.add_argument("--timeout", type=int, default=200, help="bound of the whole run, in seconds")
    OPTIONS, rest = parser.parse_known_args()
    h.enter_namespace(timeout=OPTIONS.timeout)
    OPTIONS.program = os.path.abspath(OPTIONS.program)
    OPTIONS.out = os.path.abspath(OPTIONS.out)
    if not os.access(OPTIONS.program, os.X_OK):
        print(f"e2e: {OPTIONS.program} is not an executable", file=sys.stderr)
        return 2
    with h.Environment(os.path.join(OPTIONS.out, "work")) as env:
        ENV = env
        program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2, warnings="ignore")
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
