"""X11 helpers for the e2e tests: find top-level windows by title and process,
tell whether they are mapped, send WM_DELETE_WINDOW as a window manager's close
does, find tray icons embedded in the system tray and popup menus, and click or
type with xdotool.
"""

import subprocess
import time

import Xlib.display
import Xlib.error
import Xlib.protocol.event
import Xlib.X
import Xlib.Xatom


class Window:
    """What the tests need to know of one X window, read at one moment."""

    def __init__(self, handle, title, pid, viewable, override_redirect, x, y, width, height,
                 wm_class, types):
        self.handle = handle
        self.id = handle.id
        self.title = title
        self.pid = pid
        self.viewable = viewable
        self.override_redirect = override_redirect
        self.x, self.y, self.width, self.height = x, y, width, height
        self.wm_class = wm_class
        self.types = types

    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2

    def __repr__(self):
        return (f"Window(0x{self.id:x}, {self.title!r}, pid={self.pid}, viewable={self.viewable}, "
                f"{self.width}x{self.height}+{self.x}+{self.y})")


class X:
    def __init__(self, display_name):
        self.display_name = display_name
        self.d = Xlib.display.Display(display_name)
        self.root = self.d.screen().root
        self._atoms = {}

    def close(self):
        try:
            self.d.close()
        except Exception:
            pass

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.d.intern_atom(name)
        return self._atoms[name]

    @staticmethod
    def wait(predicate, timeout, interval=0.1):
        """Calls predicate until it gives a true value or timeout seconds pass; gives its last value."""
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value or time.monotonic() >= deadline:
                return value
            time.sleep(interval)

    # Reading windows -----------------------------------------------------------

    def _property(self, handle, name, kind=Xlib.X.AnyPropertyType):
        try:
            prop = handle.get_full_property(self.atom(name), kind)
        except Xlib.error.XError:
            return None
        return prop.value if prop is not None else None

    def _info(self, handle):
        try:
            attrs = handle.get_attributes()
            geom = handle.get_geometry()
            origin = handle.translate_coords(self.root, 0, 0)
        except Xlib.error.XError:
            return None
        title = self._property(handle, "_NET_WM_NAME", self.atom("UTF8_STRING"))
        if title is None:
            title = self._property(handle, "WM_NAME", Xlib.Xatom.STRING)
        if isinstance(title, bytes):
            title = title.decode("utf-8", "replace")
        pid = self._property(handle, "_NET_WM_PID", Xlib.Xatom.CARDINAL)
        wm_class = self._property(handle, "WM_CLASS", Xlib.Xatom.STRING)
        if isinstance(wm_class, bytes):
            wm_class = tuple(p.decode("utf-8", "replace") for p in wm_class.split(b"\0") if p)
        types = self._property(handle, "_NET_WM_WINDOW_TYPE", Xlib.Xatom.ATOM)
        type_names = []
        for t in types or []:
            try:
                type_names.append(self.d.get_atom_name(t))
            except Xlib.error.XError:
                pass
        return Window(handle, title, int(pid[0]) if pid else None,
                      attrs.map_state == Xlib.X.IsViewable, bool(attrs.override_redirect),
                      -origin.x, -origin.y, geom.width, geom.height, wm_class, type_names)

    def _children(self, handle):
        try:
            return handle.query_tree().children
        except Xlib.error.XError:
            return []

    def toplevels(self):
        return [w for w in (self._info(h) for h in self._children(self.root)) if w is not None]

    def find(self, title=None, pid=None, viewable=None):
        """Top-level windows with that exact title (and _NET_WM_PID, and mapped state)."""
        found = []
        for w in self.toplevels():
            if title is not None and w.title != title:
                continue
            if pid is not None and w.pid != pid:
                continue
            if viewable is not None and w.viewable != viewable:
                continue
            found.append(w)
        return found

    def viewable(self, title, pid=None):
        """The first mapped top-level window with that title, or None."""
        found = self.find(title=title, pid=pid, viewable=True)
        return found[0] if found else None

    # Window manager's close --------------------------------------------------

    def request_close(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager does for the title bar's close button."""
        event = Xlib.protocol.event.ClientMessage(
            window=window.handle, client_type=self.atom("WM_PROTOCOLS"),
            data=(32, [self.atom("WM_DELETE_WINDOW"), Xlib.X.CurrentTime, 0, 0, 0]))
        window.handle.send_event(event, event_mask=Xlib.X.NoEventMask)
        self.d.flush()

    # System tray ---------------------------------------------------------------

    def tray_selection_owner(self):
        owner = self.d.get_selection_owner(self.atom(f"_NET_SYSTEM_TRAY_S{self.d.get_default_screen()}"))
        return owner if owner != Xlib.X.NONE and owner else None

    def tray_icons(self, pid=None):
        """Mapped XEmbed clients below a top-level window: the icons in the tray."""
        icons = []

        def walk(handle, depth):
            for child in self._children(handle):
                if depth > 0 and self._property(child, "_XEMBED_INFO") is not None:
                    info = self._info(child)
                    if info is not None and info.viewable and (pid is None or info.pid == pid):
                        icons.append(info)
                    continue
                walk(child, depth + 1)

        walk(self.root, 0)
        return icons

    def popup_menus(self):
        """Mapped override-redirect windows that are popup menus."""
        menus = []
        for w in self.toplevels():
            if not (w.viewable and w.override_redirect) or w.width < 20 or w.height < 20:
                continue
            if any(t in ("_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU")
                   for t in w.types) or not w.types:
                menus.append(w)
        return menus

    # Input ---------------------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=10,
                       env={"DISPLAY": self.display_name, "PATH": "/usr/bin:/bin"},
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def click(self, x, y, button=1):
        """Moves the pointer to (x, y), then presses and releases the button."""
        self.move(x, y)
        self.xdotool("click", button)

    def move(self, x, y):
        # Not --sync: it waits forever when the pointer is already there.
        self.xdotool("mousemove", x, y)
        time.sleep(0.1)

    def keys(self, *keys, delay_ms=60):
        self.xdotool("key", "--delay", delay_ms, *keys)
