#!/usr/bin/python3
"""A stand-in for vorn-desktop, used only to check the e2e tests themselves
while the real program is not ready (`run_e2e.py --program standin_program.py`).

It shows the same outside behaviour in the simplest way: window "Horalis -
교사용" with a WebKitGTK view of the portal, a page script API `__VORN__` over a
script message handler with reply and a per-run key, the two portal commands
and the autostart commands, an origin check, a GtkStatusIcon with the tray menu,
libnotify notifications with a "default" action, close-to-hide, "종료" with
exit code 0 and exit code 101 without a display. It is a test double: nothing
of it goes into the program.
"""

import json
import os
import secrets
import sys
import urllib.parse

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
gi.require_version("Notify", "0.7")
from gi.repository import GLib, Gtk, JavaScriptCore, Notify, WebKit2  # noqa: E402

TITLE = "Horalis - 교사용"
APP_ID = "example.horalis.desktop"
PORTAL = "https://www.horalis.example/u"
ALLOWED_HOSTS = ("horalis.example", "www.horalis.example")
HANDLER = "vorn"
ALLOWED = {"report_portal_status", "show_portal_notification", "plugin:autostart|enable",
           "plugin:autostart|disable", "plugin:autostart|is_enabled", "plugin:window|show",
           "plugin:window|hide", "plugin:notification|notify"}

API = r"""
(() => {
  const key = "%KEY%";
  const call = (cmd, args) =>
    window.webkit.messageHandlers.%HANDLER%.postMessage(
        {cmd: cmd, payload: JSON.stringify(args === undefined ? {} : args), key: key})
      .then((text) => { const r = JSON.parse(text); if (r.ok) return r.value; throw r.error; });
  window.__VORN__ = Object.freeze({
    invoke: call,
    autostart: Object.freeze({enable: () => call("plugin:autostart|enable"),
                              disable: () => call("plugin:autostart|disable"),
                              isEnabled: () => call("plugin:autostart|is_enabled")}),
    notification: Object.freeze({notify: (o) => call("plugin:notification|notify", {options: o})}),
  });
})();
"""


def status_text(status):
    if not status.get("loggedIn"):
        return "로그인 필요"
    name = status.get("teacherName")
    realtime = status.get("realtime")
    connection = {None: "연결 확인 중", "connected": "연결됨", "connecting": "연결 중",
                  "initialized": "연결 중"}.get(realtime, "연결 끊김")
    return ("교사" if name is None else name) + ", " + connection


def describe(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return f"boolean `{str(value).lower()}`"
    if isinstance(value, int):
        return f"integer `{value}`"
    if isinstance(value, float):
        return f"floating point `{value}`"
    if isinstance(value, str):
        return f'string "{value}"'
    return "sequence" if isinstance(value, list) else "map"


def read_status(value):
    """The PortalStatus or an error text (the subset of cases the e2e tests use)."""
    if isinstance(value, list):
        if len(value) > 3:
            return None, f"invalid length {len(value)}, expected fewer elements in array"
        if len(value) < 3:
            return None, f"invalid length {len(value)}, expected struct PortalStatus with 3 elements"
        value = dict(zip(("loggedIn", "teacherName", "realtime"), value))
    elif not isinstance(value, dict):
        return None, f"invalid type: {describe(value)}, expected struct PortalStatus"
    if "loggedIn" in value and not isinstance(value["loggedIn"], bool):
        return None, f"invalid type: {describe(value['loggedIn'])}, expected a boolean"
    if "loggedIn" not in value:
        return None, "missing field `loggedIn`"
    return value, None


class App:
    def __init__(self, hidden):
        self.key = secrets.token_urlsafe(15)[:20]
        self.pending = []  # replies that are never answered
        self.notifications = []
        self.window = Gtk.Window(title=TITLE)
        self.window.set_default_size(1600, 972)  # 1600 x 1000 fitted to 1920 x 1080
        self.window.set_position(Gtk.WindowPosition.CENTER)
        self.window.connect("delete-event", lambda *_: (self.window.hide(), True)[1])
        manager = WebKit2.UserContentManager()
        manager.register_script_message_handler_with_reply(HANDLER, None)
        manager.connect("script-message-with-reply-received::" + HANDLER, self.on_message)
        source = API.replace("%KEY%", self.key).replace("%HANDLER%", HANDLER)
        manager.add_script(WebKit2.UserScript.new(
            source, WebKit2.UserContentInjectedFrames.TOP_FRAME,
            WebKit2.UserScriptInjectionTime.START, None, None))
        self.view = WebKit2.WebView.new_with_user_content_manager(manager)
        self.view.connect("load-changed", self.on_load)
        self.window.add(self.view)
        self.view.load_uri(PORTAL)

        self.menu = Gtk.Menu()
        self.status_item = Gtk.MenuItem(label="로그인 필요")
        self.status_item.set_sensitive(False)
        self.menu.append(self.status_item)
        self.menu.append(Gtk.SeparatorMenuItem())
        open_item = Gtk.MenuItem(label="창 열기")
        open_item.connect("activate", lambda *_: self.show())
        self.menu.append(open_item)
        quit_item = Gtk.MenuItem(label="종료")
        quit_item.connect("activate", lambda *_: Gtk.main_quit())
        self.menu.append(quit_item)
        self.menu.show_all()
        self.icon = Gtk.StatusIcon.new_from_icon_name("dialog-information")
        self.icon.set_tooltip_text(TITLE + "\n로그인 필요")
        self.icon.connect("button-release-event", self.on_icon)
        self.window.show_all() if not hidden else self.view.show()
        if hidden:
            self.window.realize()

    def show(self):
        self.window.deiconify()
        self.window.show_all()
        self.window.present()

    def on_icon(self, _icon, event):
        if event.button == 1:
            self.show()
        elif event.button == 3:
            self.menu.popup(None, None, None, None, event.button, event.time)
        return False

    def set_status(self, status):
        text = status_text(status)
        self.status_item.set_label(text)
        self.icon.set_tooltip_text(TITLE + "\n" + text)

    def on_load(self, view, event):
        path = urllib.parse.urlsplit(view.get_uri() or "").path
        if path.startswith(("/u/signin", "/u/connect", "/auth/")):
            self.set_status({"loggedIn": False})

    def on_message(self, _manager, value, reply):
        message = json.loads(value.to_json(0))
        if message.get("key") != self.key:
            sys.stderr.write(f"bridge call refused: wrong `key` {message.get('key')!r}\n")
            sys.stderr.flush()
            self.pending.append(reply)
            return True
        cmd = message.get("cmd")
        args = json.loads(message.get("payload") or "{}")
        url = urllib.parse.urlsplit(self.view.get_uri() or "")
        if cmd not in ALLOWED or url.scheme != "https" or url.hostname not in ALLOWED_HOSTS:
            answer = {"ok": False, "error": f"Command {cmd} not allowed by ACL"}
        else:
            answer = self.run(cmd, args)
        reply.return_value(JavaScriptCore.Value.new_string(value.get_context(), json.dumps(answer)))
        return True

    def run(self, cmd, args):
        def refuse(key, text):
            return {"ok": False, "error": f"invalid args `{key}` for command `{cmd}`: {text}"}

        if cmd == "report_portal_status":
            if not isinstance(args, dict) or "status" not in args:
                return refuse("status", f"command {cmd} missing required key status")
            status, error = read_status(args["status"])
            if error:
                return refuse("status", error)
            self.set_status(status)
            return {"ok": True, "value": None}
        if cmd == "show_portal_notification":
            if not isinstance(args, dict) or "title" not in args:
                return refuse("title", f"command {cmd} missing required key title")
            if not isinstance(args["title"], str):
                return refuse("title", f"invalid type: {describe(args['title'])}, expected a string")
            note = Notify.Notification.new(args["title"], args.get("body"), None)
            note.add_action("default", "Open", lambda *_: self.show())
            note.show()
            self.notifications.append(note)
            return {"ok": True, "value": None}
        entry = os.path.join(os.environ.get("XDG_CONFIG_HOME") or os.path.expanduser("~/.config"),
                             "autostart", APP_ID + ".desktop")
        if cmd == "plugin:autostart|enable":
            os.makedirs(os.path.dirname(entry), exist_ok=True)
            with open(entry, "w") as f:
                f.write(f"[Desktop Entry]\nType=Application\nName={TITLE}\n"
                        f"Exec=\"{os.path.abspath(sys.argv[0])}\" --hidden\n")
            return {"ok": True, "value": None}
        if cmd == "plugin:autostart|disable":
            try:
                os.remove(entry)
            except OSError as e:
                return {"ok": False, "error": f"{e.strerror} (os error {e.errno})"}
            return {"ok": True, "value": None}
        if cmd == "plugin:autostart|is_enabled":
            return {"ok": True, "value": os.path.exists(entry)}
        return {"ok": False, "error": f"Command {cmd} not found"}


def main():
    hidden = "--hidden" in sys.argv
    if not Gtk.init_check(sys.argv)[0]:
        sys.stderr.write("failed to run the application: cannot open display\n")
        return 101
    Notify.init(APP_ID)
    app = App(hidden)
    Gtk.main()
    del app
    return 0


if __name__ == "__main__":
    sys.exit(main())
