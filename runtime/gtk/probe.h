// For in-process GUI tests only (a library of its own that the program does
// not link): looks at and drives the running application the way a user, a
// window manager or a page would, through GTK's toplevels, WebKit and the X
// server, without reaching into the backend's objects.
//
// Everything here runs on the loop thread, inside a step started with
// start(); waiting iterates the main context, so the application keeps
// running meanwhile.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime::gtk::probe {

using namespace std::chrono_literals;

// Runs `step` once the main loop runs, in a main-context source of its own.
void start(std::function<void()> step);

// Iterates the main context until `done` gives true or `timeout` has passed;
// gives what `done` gave last.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s);
void pump_for(std::chrono::milliseconds duration);

// A toplevel window with this title, as the X server has it.
struct WindowState {
  bool exists = false;
  bool viewable = false;  // mapped, with its parents
  int x = 0;              // in root coordinates
  int y = 0;
  int width = 0;
  int height = 0;
};
WindowState window_state(std::string_view title);

// Asks the window to close the way a window manager does (WM_DELETE_WINDOW).
bool request_close(std::string_view title);

// The tooltip of the tray icon's widget in the notification area, if there is one.
std::optional<std::string> tray_tooltip();

struct MenuEntry {
  bool separator = false;
  std::string text;
  bool enabled = false;
};
// The entries of the menu attached to nothing (the tray menu), top to bottom.
std::vector<MenuEntry> tray_menu();
// Chooses the tray menu's entry with this text; false when there is none.
bool choose_tray_menu_item(std::string_view text);

// The web view of the window with this title: its page URL, a page loaded from
// `html` as if it came from `url` (waits for the load to finish), and the body
// of an async script function run in its top frame.
std::optional<std::string> page_url(std::string_view title);
bool load_page(std::string_view title, std::string_view html, std::string_view url);
struct ScriptResult {
  bool ok = false;
  std::string value;  // the result as JSON text, or the error message
};
ScriptResult run_script(std::string_view title, std::string_view body,
                        std::chrono::milliseconds timeout = 10s);

}  // namespace runtime::gtk::probe
