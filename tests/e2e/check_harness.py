#!/usr/bin/python3
"""Checks the e2e harness itself with stand-ins, no vorn-desktop needed:
  - surf loads https://www.horalis.example/u with the test CA trusted, the
    fixture portal sees the request, and a snippet runs in the page and its
    result (and a rejection) comes back;
  - notify-send reaches the notification recorder, and a simulated click emits
    ActionInvoked(id, "default") on the bus;
  - a GTK 3 Gtk.StatusIcon embeds in trayer; left and right clicks reach it;
    the right-click menu is found as a popup and an item is chosen.

Usage (as root): check_harness.py [--out DIR]
"""

import argparse
import os
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # nothing generated in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_harness as h  # noqa: E402

ENV = None
OUT = None


def read_lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\n") for line in f]


class Surf(unittest.TestCase):
    def test_loads_portal_over_https_and_runs_snippets(self):
        since = ENV.portal.request_count()
        started = time.monotonic()
        surf = ENV.spawn(["surf", "-S", h.PORTAL_URL], name="surf")
        self.assertTrue(ENV.portal.wait_request("/u", host=h.PORTAL_HOST, since=since, timeout=30),
                        "the fixture portal never saw GET /u")
        page = ENV.portal.wait_page(host=h.PORTAL_HOST, path="/u", since_time=started, timeout=30)
        self.assertIsNotNone(page, "the page's agent never polled")
        self.assertEqual(ENV.portal.run(page, "return [location.href, 6 * 7];"),
                         ("ok", [h.PORTAL_URL, 42]))
        self.assertEqual(ENV.portal.run(page, "await __e2e.sleep(10); throw 'refused text';"),
                         ("error", "refused text"))
        self.assertEqual(ENV.portal.run(page, "return Promise.reject(new Error('boom'));"),
                         ("error", "boom"))
        self.assertIsNotNone(ENV.portal.wait_beacon(started, host=h.PORTAL_HOST, timeout=10))
        # Navigation to another fixture host: a new page registers there.
        moved = time.monotonic()
        ENV.portal.run(page, f"setTimeout(() => location.href = 'https://{h.OTHER_HOST}/u', 10);")
        other = ENV.portal.wait_page(host=h.OTHER_HOST, since_time=moved, timeout=20)
        self.assertIsNotNone(other, "no page registered after navigating to the other host")
        self.assertEqual(ENV.portal.run(other, "return location.host;"), ("ok", h.OTHER_HOST))
        ENV.screenshot(os.path.join(OUT, "surf.png"))
        surf.stop()
        self.assertNotIn("TLS", surf.stderr())


class Notifications(unittest.TestCase):
    def test_notify_send_is_recorded_and_a_click_invokes_default(self):
        ENV.recorder.reset()
        monitor = ENV.spawn(["dbus-monitor", "--session",
                             "type='signal',interface='org.freedesktop.Notifications',"
                             "member='ActionInvoked'"], name="dbus-monitor")
        time.sleep(0.3)
        sender = ENV.spawn(["notify-send", "--app-name=example.horalis.desktop", "--wait",
                            "--action=default=Open", "알림 제목", "알림 본문"], name="notify-send")
        found = ENV.recorder.wait(lambda n: n["summary"] == "알림 제목", timeout=10)
        self.assertEqual(len(found), 1, ENV.recorder.recorded())
        note = found[0]
        self.assertEqual((note["app_name"], note["body"]), ("example.horalis.desktop", "알림 본문"))
        self.assertIn("default", note["actions"][0::2])
        ENV.recorder.click(note["id"])
        # notify-send --wait prints the invoked action and ends.
        self.assertEqual(sender.wait(10), 0)
        self.assertIn("default", open(sender.stdout_path).read())
        self.assertTrue(ENV.x.wait(lambda: "ActionInvoked" in open(monitor.stdout_path).read(), 5))
        monitor.stop()


class Tray(unittest.TestCase):
    def test_status_icon_clicks_and_menu(self):
        tray = ENV.spawn([h.SYSTEM_PYTHON, os.path.join(h.HERE, "standin_tray.py")], name="standin-tray")
        icons = ENV.x.wait(lambda: ENV.x.tray_icons(pid=tray.pid), 15)
        self.assertTrue(icons, "the status icon never embedded in the tray")
        x, y = icons[0].centre()
        lines = lambda: read_lines(tray.stdout_path)  # noqa: E731
        ENV.x.click(x, y, 1)
        self.assertTrue(ENV.x.wait(lambda: "release 1" in lines(), 5), lines())
        self.assertIn("press 1", lines())
        ENV.x.click(x, y, 3)
        menus = ENV.x.wait(ENV.x.popup_menus, 5)
        self.assertTrue(menus, "no popup menu after a right click")
        self.assertIn("release 3", lines())
        ENV.screenshot(os.path.join(OUT, "standin-tray-menu.png"))
        # First Down selects the first enabled item ("창 열기"), the second "종료".
        ENV.x.keys("Down", "Down", "Return")
        self.assertEqual(tray.wait(10), 0, lines())
        self.assertIn("menu quit", lines())
        self.assertNotIn("menu open", lines())

    def test_menu_item_by_position(self):
        tray = ENV.spawn([h.SYSTEM_PYTHON, os.path.join(h.HERE, "standin_tray.py")], name="standin-tray2")
        icons = ENV.x.wait(lambda: ENV.x.tray_icons(pid=tray.pid), 15)
        self.assertTrue(icons)
        ENV.x.click(*icons[0].centre(), 3)
        menus = ENV.x.wait(ENV.x.popup_menus, 5)
        self.assertTrue(menus)
        menu = menus[0]
        # Four rows: status, separator, "창 열기", "종료": the last quarter is "종료",
        # the third holds "창 열기" (the separator row is thin, so aim above its middle).
        ENV.x.click(menu.x + menu.width // 2, menu.y + menu.height * 5 // 8, 1)
        self.assertTrue(ENV.x.wait(lambda: "menu open" in read_lines(tray.stdout_path), 5),
                        read_lines(tray.stdout_path))
        tray.stop()


def main():
    global ENV, OUT
    h.enter_namespace(timeout=200)
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=os.path.join(os.getcwd(), "e2e-harness-check"))
    args, rest = parser.parse_known_args()
    OUT = os.path.abspath(args.out)
    with h.Environment(os.path.join(OUT, "work")) as env:
        ENV = env
        program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2, warnings="ignore")
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
