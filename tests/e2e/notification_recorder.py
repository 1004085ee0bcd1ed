#!/usr/bin/python3
"""A notification server for the session bus that records what it is sent.

It owns org.freedesktop.Notifications and implements GetCapabilities,
Notify, CloseNotification and GetServerInformation. The test drives it over
the same bus through the object /recorder, interface org.vorn.e2e.Recorder:
  Recorded() -> s        every Notify call so far, as a JSON list
  Click(u id, s action)  emits ActionInvoked(id, action) as a user's click would
  Reset()                forgets what was recorded

Run it with the session bus in DBUS_SESSION_BUS_ADDRESS; it prints "ready"
on standard output once it owns its name.
"""

import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
IFACE = "org.freedesktop.Notifications"
RECORDER_IFACE = "org.vorn.e2e.Recorder"


def plain(value):
    """Turns dbus types into JSON-friendly values."""
    if isinstance(value, (dbus.Boolean, bool)):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.UInt16, dbus.Int32, dbus.UInt32, dbus.Int64,
                          dbus.UInt64, int)):
        return int(value)
    if isinstance(value, (dbus.Double, float)):
        return float(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature, str)):
        return str(value)
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items() if str(k) != "image-data"}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return repr(value)


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.next_id = 1
        self.recorded = []

    @dbus.service.method(IFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body", "body-markup", "icon-static", "persistence"]

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        notification_id = int(replaces_id) or self.next_id
        if not replaces_id:
            self.next_id += 1
        self.recorded.append({
            "id": notification_id, "app_name": str(app_name), "replaces_id": int(replaces_id),
            "app_icon": str(app_icon), "summary": str(summary), "body": str(body),
            "actions": plain(actions), "hints": plain(hints), "expire_timeout": int(expire_timeout)})
        return dbus.UInt32(notification_id)

    @dbus.service.method(IFACE, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        self.NotificationClosed(notification_id, 3)

    @dbus.service.method(IFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("vorn-e2e-recorder", "vorn", "1.0", "1.2")

    @dbus.service.signal(IFACE, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass

    @dbus.service.signal(IFACE, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass


class Recorder(dbus.service.Object):
    def __init__(self, bus, notifications):
        super().__init__(bus, "/recorder")
        self.notifications = notifications

    @dbus.service.method(RECORDER_IFACE, in_signature="", out_signature="s")
    def Recorded(self):
        return json.dumps(self.notifications.recorded, ensure_ascii=False)

    @dbus.service.method(RECORDER_IFACE, in_signature="us", out_signature="")
    def Click(self, notification_id, action_key):
        self.notifications.ActionInvoked(dbus.UInt32(notification_id), action_key)
        # A server closes a notification once its action was invoked.
        self.notifications.NotificationClosed(dbus.UInt32(notification_id), dbus.UInt32(2))

    @dbus.service.method(RECORDER_IFACE, in_signature="", out_signature="")
    def Reset(self):
        self.notifications.recorded = []


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    notifications = Notifications(bus)
    recorder = Recorder(bus, notifications)
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    print("ready", flush=True)
    loop.run()
    del name, recorder


if __name__ == "__main__":
    sys.exit(main())
