// Settings of one window that the runtime creates at start-up, by the runtime's
// window-settings keys. Every key has the runtime's default unless a
// configuration sets it.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/url/url.h"

namespace runtime::context {

// What a window loads at creation: a page of the application's own (a path
// served by the runtime) or an external address.
struct AppPage {
  // A default-constructed page is the application's index.html, and equality compares only this
  // path.
  std::string path = "index.html";
  friend bool operator==(const AppPage&, const AppPage&) = default;
};
using WindowUrl = std::variant<AppPage, url::Url>;

enum class TitleBarStyle { visible, transparent, overlay };
enum class ScrollBarStyle { standard, fluent_overlay };
enum class Theme { light, dark };

struct Rgba {
  // Every channel is 0 except alpha at 255, so a default-constructed colour is opaque black.
  unsigned char r = 0, g = 0, b = 0, a = 255;
};

struct WindowSettings {
  // create_window stores both the window and its web view under this label, so a second window
  // with the same label replaces the first one's records.
  std::string label = "main";
  // A window loads the application's own index.html unless an external Url or another page path is
  // configured.
  WindowUrl url = AppPage{};
  std::string title;
  // The default size is 800 by 600. Position and size limits stay nullopt, meaning no value was
  // configured.
  double width = 800.0;
  double height = 600.0;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<bool> prevent_overflow;

  // The following flags default to on.
  bool visible = true;
  // When false, first_event skips these settings, so no such window exists at start-up.
  bool create = true;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool shadow = true;
  bool focus = true;
  bool focusable = true;
  bool drag_drop_enabled = true;

  // The following flags default to off.
  bool fullscreen = false;
  bool transparent = false;
  bool maximized = false;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  bool javascript_disabled = false;
  bool disable_input_accessory_view = false;

  bool allow_link_preview = true;
  bool general_autofill_enabled = true;

  // The title bar defaults to visible and the scroll bars to the standard style.
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;

  // The optional keys here keep "not configured" apart from a configured value, so devtools as
  // nullopt differs from devtools set to false.
  std::optional<std::string> user_agent;
  std::optional<std::string> window_classname;
  std::optional<Theme> theme;
  std::optional<std::pair<double, double>> traffic_light_position;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  std::optional<std::vector<std::string>> window_effects;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  std::optional<bool> devtools;
  std::optional<Rgba> background_color;
  std::optional<bool> background_throttling;
  std::optional<std::string> data_directory;
  std::optional<std::string> data_store_identifier;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
};

}  // namespace runtime::context
