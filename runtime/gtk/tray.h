// Menus and tray icons: GtkMenu menus of text items (id, text, enabled) and
// separators, whose choices are reported by item id; GtkStatusIcon tray icons
// with an RGBA image, a tooltip and a menu, reporting presses, releases and
// double clicks with their button, and opening the menu at the cursor on a
// right-button release (and on a left-button release when asked to).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "runtime/core/menu.h"
#include "runtime/core/tray.h"

namespace runtime::gtk {

// The widget of a menu entry of ours.
class GtkMenuEntry {
 public:
  virtual ~GtkMenuEntry() = default;
  virtual GtkWidget* widget() const = 0;
};

class GtkMenuSystem : public core::MenuSystem {
 public:
  GtkMenuSystem();
  Expected<std::unique_ptr<core::NativeMenuItem>, std::string> create_text_item(
      std::string_view id, std::string_view text, bool enabled,
      std::optional<std::string_view> accelerator) override;
  Expected<std::unique_ptr<core::NativeMenuEntry>, std::string> create_separator() override;
  Expected<std::unique_ptr<core::NativeMenu>, std::string> create_menu(
      const std::vector<core::NativeMenuEntry*>& entries) override;
  void set_event_handler(std::function<void(std::string item_id)> handler) override;

  using Handler = std::function<void(std::string item_id)>;

 private:
  std::shared_ptr<Handler> handler_;
};

// The GtkMenu of a menu of ours.
GtkWidget* menu_widget(core::NativeMenu* menu);

class GtkTraySystem : public core::TraySystem {
 public:
  GtkTraySystem();
  Expected<std::unique_ptr<core::NativeTray>, std::string> create_tray(
      const core::TrayDescription& description) override;
  void set_event_handler(std::function<void(core::TrayIconEvent event)> handler) override;

  using Handler = std::function<void(core::TrayIconEvent event)>;

 private:
  std::shared_ptr<Handler> handler_;
};

}  // namespace runtime::gtk
