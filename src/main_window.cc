/*
 * Sets up and drives window "main" and the tray. setup_shell runs at setup: it builds the four
 * menu items, the menu, TrayState and the tray icon wired to the two tray handlers, then fits and
 * optionally shows the window. Any failure returns at once and leaves later steps undone. Fitting
 * converts monitor and window sizes to logical units. The open item, a left click on the icon and
 * toast activation all end in show_main_window.
 */
#include "src/main_window.h"

#include <algorithm>
#include <utility>

#include "runtime/core/menu.h"
#include "src/portal_status.h"

namespace shell {

using runtime::Status;
using runtime::unexpected;
using namespace runtime::core;

Status setup_shell(const AppControl& app, bool start_hidden) {
  // 1-4. The items.
  auto status_item = MenuItem::create(app, "status", std::string(signed_out_text), false);
  if (!status_item) return unexpected(std::move(status_item).error());
  auto open_item = MenuItem::create(app, "open", "창 열기", true);
  if (!open_item) return unexpected(std::move(open_item).error());
  auto quit_item = MenuItem::create(app, "quit", "종료", true);
  if (!quit_item) return unexpected(std::move(quit_item).error());
  std::optional<Separator> separator;
  if (auto made = Separator::create(app); made) {
    separator = std::move(*made);
  } else {
    return unexpected(std::move(made).error());
  }

  // 5. The menu; the separator's handle goes.
  auto menu = Menu::with_items(app, {*status_item, *separator, *open_item, *quit_item});
  // Released before the menu result is checked, so the separator's handle goes on both paths.
  separator.reset();
  if (!menu) return unexpected(std::move(menu).error());

  // 6. TrayState.
  manage_tray_state(app, TrayState{*status_item});

  // 7. The image.
  const auto& icon = app.context().default_icon;
  // A missing default icon is reported both through app.fail and as the returned error.
  if (!icon) {
    app.fail(std::string(missing_icon_message));
    return unexpected(std::string(missing_icon_message));
  }

  // 8-9. Tray icon "main"; the runtime keeps it, the build's handle goes.
  {
    auto tray = TrayIconBuilder(std::string(main_label))
                    .icon(icon->rgba, icon->width, icon->height)
                    .tooltip(tray_tooltip(signed_out_text))
                    .menu(*menu)
                    .menu_on_left_click(false)
                    .on_menu_event(handle_tray_menu_item)
                    .on_tray_icon_event(handle_tray_icon_click)
                    .build(app);
    if (!tray) return unexpected(std::move(tray).error());
  }

  // 10-11. Fit window "main", show it unless started hidden.
  if (auto main = main_webview_window(app)) fit_window_to_monitor(main->window);
  if (!start_hidden) show_main_window(app);

  // 12. The menu's, "open"'s and "quit"'s handles go on return.
  return {};
}

std::optional<MainWindow> main_webview_window(const AppControl& app) {
  auto webview = app.get_webview(main_label);
  if (!webview) return std::nullopt;
  auto window = webview->window();
  if (!window) return std::nullopt;
  for (const auto& view : window->webviews()) {
    if (view.label() != window->label()) return std::nullopt;
  }
  return MainWindow{std::move(*window), std::move(*webview)};
}

LogicalSize fit_limit(const Monitor& monitor) {
  const double scale = monitor.scale_factor;
  const double width = static_cast<double>(monitor.size.width) / scale;
  const double height = static_cast<double>(monitor.size.height) / scale;
  // Example: 2560x1440 at scale 2 is 1280x720 logical; times 0.9 gives 1152x648, and the height
  // floor raises it to 1152x700.
  return {std::max(width * fit_factor, min_fit_width), std::max(height * fit_factor, min_fit_height)};
}

std::optional<LogicalSize> fitted_size(const Monitor& monitor, PhysicalSize outer_size) {
  const LogicalSize limit = fit_limit(monitor);
  const double scale = monitor.scale_factor;
  const double width = static_cast<double>(outer_size.width) / scale;
  const double height = static_cast<double>(outer_size.height) / scale;
  // Either side over the limit triggers a resize, and each side is clipped on its own: 2600x1200
  // physical at scale 2 is 1300x600, set to 1152x600.
  if (width > limit.width || height > limit.height) {
    return LogicalSize{std::min(width, limit.width), std::min(height, limit.height)};
  }
  return std::nullopt;
}

void fit_window_to_monitor(const Window& window) {
  auto monitor = window.current_monitor();
  // Gives up when the monitor query fails or reports no monitor.
  if (!monitor || !*monitor) return;
  auto outer = window.outer_size();
  if (!outer) return;
  // The window is centred whether or not it was resized.
  if (auto size = fitted_size(**monitor, *outer)) (void)window.set_size(*size);
  (void)window.center();
}

void show_main_window(const AppControl& app) {
  auto main = main_webview_window(app);
  if (!main) return;
  (void)main->window.unminimize();
  (void)main->window.show();
  (void)main->window.set_focus();
}

void on_main_window_event(const Window& window, WindowEvent& event) {
  if (!event.is_close_requested()) return;
  // Closing only hides the window, so it stays alive for the tray's open item and icon click.
  event.prevent_close();
  (void)window.hide();
}

// Any other item id, such as "status", is ignored.
void handle_tray_menu_item(const AppControl& app, std::string_view item_id) {
  if (item_id == "open") {
    show_main_window(app);
  } else if (item_id == "quit") {
    app.exit(0);
  }
}

void handle_tray_icon_click(const TrayIcon& icon, const TrayIconEvent& event) {
  // Only the release of a left-button click shows the window.
  if (event.kind == TrayIconEvent::Kind::click && event.button == MouseButton::left &&
      event.state == MouseButtonState::up) {
    show_main_window(icon.app());
  }
}

}  // namespace shell
