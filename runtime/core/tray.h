// The system tray: tray icon events, the backend interfaces (NativeTray,
// TraySystem), the icon description TrayIconBuilder with the facility's
// defaults, and the runtime's handle TrayIcon. The runtime keeps every built
// icon, with its hooks, under its id until the exit clean-up.
//
// Backend objects are created and called on the event-loop thread only.
// TrayIcon::set_tooltip called off the loop thread is handed to the loop and
// its result awaited.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/app_control.h"
#include "runtime/core/geometry.h"
#include "runtime/core/menu.h"
#include "runtime/support/expected.h"

namespace runtime::core {

enum class MouseButton { left, right, middle };
enum class MouseButtonState { down, up };

// A mouse action on a tray icon. A press is a click with state down, a release
// a click with state up; `button` and `state` mean something only where the kind
// carries them (click: both; double_click: the button).
struct TrayIconEvent {
  enum class Kind { click, double_click, enter, move, leave };
  Kind kind = Kind::click;
  std::string id;
  PhysicalPoint position;  // the cursor
  PhysicalRect rect;       // the icon
  MouseButton button = MouseButton::left;
  MouseButtonState state = MouseButtonState::up;
};

// RGBA pixels, 8 bits per channel, rows top to bottom; an owned copy.
struct TrayImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class NativeMenu;

class NativeTray {
 public:
  // Destroying it removes the icon from the notification area.
  virtual ~NativeTray() = default;
  virtual Status set_tooltip(std::optional<std::string_view> text) = 0;
};

struct TrayDescription {
  std::string id;
  std::optional<TrayImage> image;
  std::optional<std::string> tooltip;
  NativeMenu* menu = nullptr;  // kept alive by the runtime as long as the icon
  bool menu_on_left_click = true;
};

class TraySystem {
 public:
  virtual ~TraySystem() = default;
  // Adds the icon to the notification area. After an event has been reported,
  // the backend itself opens the menu: on a right-button release, and on a
  // left-button release when menu_on_left_click is set.
  virtual Expected<std::unique_ptr<NativeTray>, std::string> create_tray(
      const TrayDescription& description) = 0;
  // Where the backend reports the events of every icon. Set once, before any icon exists.
  virtual void set_event_handler(std::function<void(TrayIconEvent event)> handler) = 0;
};

namespace detail {
struct TrayRecord;
}

class TrayIcon;

using MenuEventHook = std::function<void(const AppControl& app, std::string_view item_id)>;
using TrayIconHook = std::function<void(const TrayIcon& icon, const TrayIconEvent& event)>;

class TrayIcon {
 public:
  TrayIcon(AppControl app, std::shared_ptr<detail::TrayRecord> record);

  const std::string& id() const;
  const AppControl& app() const { return app_; }
  Status set_tooltip(std::optional<std::string> text) const;

 private:
  AppControl app_;
  std::shared_ptr<detail::TrayRecord> record_;
};

class TrayIconBuilder {
 public:
  // Defaults: no image, no tooltip, no menu, the menu opening on left and right clicks.
  explicit TrayIconBuilder(std::string id);

  // Copies the pixels. An image that does not hold width x height RGBA pixels
  // is dropped, and the icon is then built without one.
  TrayIconBuilder& icon(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
  TrayIconBuilder& tooltip(std::string text);
  TrayIconBuilder& menu(Menu menu);
  TrayIconBuilder& menu_on_left_click(bool enabled);
  // Joins the application's menu-event hooks: called with the id of the chosen
  // item of any native menu of the application.
  TrayIconBuilder& on_menu_event(MenuEventHook hook);
  // Called for every event of this icon.
  TrayIconBuilder& on_tray_icon_event(TrayIconHook hook);

  // Adds the icon to the notification area and keeps it under its id.
  Expected<TrayIcon, std::string> build(const AppControl& app);

 private:
  std::string id_;
  std::optional<TrayImage> image_;
  std::optional<std::string> tooltip_;
  std::optional<Menu> menu_;
  bool menu_on_left_click_ = true;
  MenuEventHook menu_hook_;
  TrayIconHook icon_hook_;
};

}  // namespace runtime::core
