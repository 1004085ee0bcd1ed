#!/usr/bin/python3
"""A tiny GTK 3 tray program used to check the harness's tray handling: a
Gtk.StatusIcon with the same menu layout as the program's (a disabled status
item, a separator, "창 열기", "종료"). It prints one line per event on standard
output ("press 1", "release 3", "menu open", "menu quit", "menu shown") and
ends with exit code 0 on "종료".
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def say(text):
    print(text, flush=True)


def main():
    if not Gtk.init_check(sys.argv)[0]:
        return 101
    menu = Gtk.Menu()
    status = Gtk.MenuItem(label=sys.argv[1] if len(sys.argv) > 1 else "로그인 필요")
    status.set_sensitive(False)
    menu.append(status)
    menu.append(Gtk.SeparatorMenuItem())
    open_item = Gtk.MenuItem(label="창 열기")
    open_item.connect("activate", lambda *_: say("menu open"))
    menu.append(open_item)
    quit_item = Gtk.MenuItem(label="종료")
    quit_item.connect("activate", lambda *_: (say("menu quit"), Gtk.main_quit()))
    menu.append(quit_item)
    menu.connect("show", lambda *_: say("menu shown"))
    menu.show_all()

    icon = Gtk.StatusIcon.new_from_icon_name("dialog-information")
    icon.set_tooltip_text("Horalis - 교사용\n로그인 필요")
    icon.set_title("standin-tray")

    def pressed(_icon, event):
        say(f"press {event.button}")
        return False

    def released(_icon, event):
        say(f"release {event.button}")
        if event.button == 3:
            menu.popup(None, None, None, None, event.button, event.time)
        return False

    icon.connect("button-press-event", pressed)
    icon.connect("button-release-event", released)
    GLib.timeout_add(200, lambda: (say(f"embedded {icon.is_embedded()}"), False)[1])
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
