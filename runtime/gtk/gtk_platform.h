// The Linux desktop backend: GTK 3's main loop on the first thread, windows
// with one WebKitGTK web view each, GtkStatusIcon tray icons with GtkMenu
// menus, libnotify notifications, and the built-in command sets. The window
// icon of every window is the application context's default icon. Launch at
// login is left for the program to supply.
//
// The script bridge. Each web view registers the script message handler
// "__vornBridge" with reply (window.webkit.messageHandlers.__vornBridge) and
// injects the page scripts into the top frame only, at document start; the
// run's bridge key is written into the API script and nowhere else. A message
// is an object:
//   { "key": <the run's bridge key>, "cmd": <the command key>,
//     "args": <the arguments as JSON text> }
// or, for a byte payload, "bytes": <the bytes in base64> instead of "args".
// Fields that are missing or not strings count as empty (so a message without
// the right key is treated as a wrong key); "args" that do not parse as JSON
// count as null. The call is decided with the web view's current top-level
// URL as WebKit reports it and with the labels of the window and web view
// that received the message. The reply value is
//   { "ok": true, "value": <answer> }  or  { "ok": false, "error": <refusal text> },
// sent on the loop thread whichever thread answered. A call with a wrong key
// gets no value at all: its reply object is released unanswered (WebKit then
// resolves postMessage's promise with undefined, which the API script ignores).
#pragma once

#include "runtime/core/platform.h"

namespace runtime::gtk {

// Initialises GTK on the calling thread, which becomes the loop thread; fails
// when there is no display.
core::PlatformFactory gtk_platform();

}  // namespace runtime::gtk
