"""Reads an open GTK menu through the accessibility bus (AT-SPI), so a test can
check the tray menu's item texts and which items are enabled. GTK 3 programs
join the accessibility bus by themselves; the bus starts on demand on the
session bus.
"""

import os

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

_started = False


def _start(display):
    global _started
    if not _started:
        os.environ["DISPLAY"] = display
        Atspi.init()
        Atspi.set_timeout(2000, 5000)
        _started = True


def _safe(call, default=None):
    try:
        return call()
    except Exception:
        return default


def _children(node):
    count = _safe(node.get_child_count, 0) or 0
    for i in range(min(count, 200)):
        child = _safe(lambda: node.get_child_at_index(i))
        if child is not None:
            yield child


def open_menu_items(display, pid):
    """[(text, enabled)] of the items of the showing menu of the application with that pid.

    Separators are left out. An empty list when no menu of it is showing.
    """
    _start(display)
    desktop = Atspi.get_desktop(0)
    for app in _children(desktop):
        if _safe(app.get_process_id) != pid:
            continue
        for window in _children(app):
            for node in _children(window):
                if _safe(node.get_role) != Atspi.Role.MENU:
                    continue
                states = _safe(node.get_state_set)
                if states is not None and not states.contains(Atspi.StateType.SHOWING):
                    continue
                items = []
                for item in _children(node):
                    if _safe(item.get_role) == Atspi.Role.SEPARATOR:
                        continue
                    item_states = _safe(item.get_state_set)
                    enabled = bool(item_states and item_states.contains(Atspi.StateType.SENSITIVE))
                    items.append((_safe(item.get_name, ""), enabled))
                if items:
                    return items
    return []
