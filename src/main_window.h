// Window "main" and the tray: setup_shell (the setup hook: tray menu,
// TrayState, tray icon "main", fitting and showing the window), the routines
// for window "main", and the window, tray-menu and tray-icon hooks.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/core/app_control.h"
#include "runtime/core/geometry.h"
#include "runtime/core/tray.h"
#include "runtime/core/window.h"
#include "runtime/support/expected.h"

namespace shell {

inline constexpr std::string_view main_label = "main";
inline constexpr double fit_factor = 0.9;
inline constexpr double min_fit_width = 1100.0;
inline constexpr double min_fit_height = 700.0;
inline constexpr std::string_view missing_icon_message =
    "a bundle icon is expected to be configured in the application's build configuration "
    "(no default window icon)";

struct MainWindow {
  runtime::core::Window window;
  runtime::core::WebView webview;
};

runtime::Status setup_shell(const runtime::core::AppControl& app, bool start_hidden);

// Window "main" with its web view, when the web view "main" exists and every
// web view of its window carries the window's label.
std::optional<MainWindow> main_webview_window(const runtime::core::AppControl& app);

// The largest logical size a window may keep on a monitor.
runtime::core::LogicalSize fit_limit(const runtime::core::Monitor& monitor);
// The logical size to set for a window of this outer size on this monitor,
// or none when it fits.
std::optional<runtime::core::LogicalSize> fitted_size(const runtime::core::Monitor& monitor,
                                                      runtime::core::PhysicalSize outer_size);
void fit_window_to_monitor(const runtime::core::Window& window);

// Unminimises, shows and focuses window "main"; from any thread; never fails.
void show_main_window(const runtime::core::AppControl& app);

void on_main_window_event(const runtime::core::Window& window, runtime::core::WindowEvent& event);
void handle_tray_menu_item(const runtime::core::AppControl& app, std::string_view item_id);
void handle_tray_icon_click(const runtime::core::TrayIcon& icon, const runtime::core::TrayIconEvent& event);

}  // namespace shell
