/*
 * Wraps GTK widgets behind the core menu and tray interfaces. Text items and separators each own a
 * sunk reference to their widget; create_menu appends these into a GtkMenu that it owns, and
 * GtkStatusIcon tray icons keep a reference to such a menu to pop up. Each system holds one shared
 * handler slot, and every item or icon keeps that shared_ptr, so set_event_handler reaches entries
 * created both before and after the call. Signal callbacks receive a heap copy of a shared_ptr
 * that the closure's destroy notify frees, and they check an alive flag that the icon's destructor
 * clears.
 */
#include "runtime/gtk/tray.h"

#include <utility>

namespace runtime::gtk {

namespace {

// ---------------------------------------------------------------- menus

class GtkTextItem : public core::NativeMenuItem, public GtkMenuEntry {
 public:
  // Sinking takes the new widget's floating reference, so the item keeps its own reference
  // independent of the menu that later parents it. Destroying the widget removes it from that menu
  // before the last reference of ours is dropped.
  explicit GtkTextItem(GtkWidget* item) : item_(GTK_WIDGET(g_object_ref_sink(item))) {}
  ~GtkTextItem() override {
    gtk_widget_destroy(item_);
    g_object_unref(item_);
  }
  GtkTextItem(const GtkTextItem&) = delete;
  GtkTextItem& operator=(const GtkTextItem&) = delete;

  GtkWidget* widget() const override { return item_; }
  // Always succeeds; the text is copied so that it is NUL-terminated.
  Status set_text(std::string_view text) override {
    gtk_menu_item_set_label(GTK_MENU_ITEM(item_), std::string(text).c_str());
    return {};
  }

 private:
  GtkWidget* item_;
};

class GtkSeparatorEntry : public core::NativeMenuEntry, public GtkMenuEntry {
 public:
  // Ownership works as in GtkTextItem; a separator has no id and no signal.
  GtkSeparatorEntry() : item_(GTK_WIDGET(g_object_ref_sink(gtk_separator_menu_item_new()))) {}
  ~GtkSeparatorEntry() override {
    gtk_widget_destroy(item_);
    g_object_unref(item_);
  }
  GtkSeparatorEntry(const GtkSeparatorEntry&) = delete;
  GtkSeparatorEntry& operator=(const GtkSeparatorEntry&) = delete;

  GtkWidget* widget() const override { return item_; }

 private:
  GtkWidget* item_;
};

class GtkMenuOfEntries : public core::NativeMenu {
 public:
  // The menu holds only the entries' widgets, while the entry objects stay owned by whoever
  // created them.
  GtkMenuOfEntries() : menu_(GTK_WIDGET(g_object_ref_sink(gtk_menu_new()))) {}
  ~GtkMenuOfEntries() override {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  GtkMenuOfEntries(const GtkMenuOfEntries&) = delete;
  GtkMenuOfEntries& operator=(const GtkMenuOfEntries&) = delete;

  GtkWidget* widget() const { return menu_; }

 private:
  GtkWidget* menu_;
};

// The per-item data of the "activate" signal, freed by the closure's destroy notify once the
// connection goes away.
struct ItemChoice {
  std::string id;
  std::shared_ptr<GtkMenuSystem::Handler> handler;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  const auto* choice = static_cast<ItemChoice*>(data);
  const auto handler = choice->handler;  // the handler may outlive this item
  // A slot that was never set by set_event_handler drops the choice silently.
  if (handler && *handler) (*handler)(choice->id);
}

// ---------------------------------------------------------------- tray icons

struct TrayParts {
  // The icon's id, copied into every event.
  std::string id;
  // The system's shared slot, so a later set_event_handler also reaches this icon.
  std::shared_ptr<GtkTraySystem::Handler> handler;
  GtkWidget* menu = nullptr;  // ref held
  bool menu_on_left_click = true;
  // Cleared by the icon's destructor; callbacks that still hold this record then do nothing.
  bool alive = true;
};

// GDK's buttons 1, 2 and 3 map to left, middle and right; any other button, such as a side button,
// gives nullopt and its presses are swallowed without an event.
std::optional<core::MouseButton> button_of(guint number) {
  switch (number) {
    case 1:
      return core::MouseButton::left;
    case 2:
      return core::MouseButton::middle;
    case 3:
      return core::MouseButton::right;
    default:
      return std::nullopt;
  }
}

// GDK gives logical pixels, and these are multiplied by the window's scale factor into device
// pixels; for example, x_root 100.5 at scale 2 becomes 201. rect stays default when the icon's
// geometry is unavailable, and negative sizes clamp to 0.
core::TrayIconEvent event_of(GtkStatusIcon* icon, const TrayParts& parts, const GdkEventButton* button) {
  core::TrayIconEvent event;
  event.id = parts.id;
  const int scale = button->window ? gdk_window_get_scale_factor(button->window) : 1;
  event.position = {button->x_root * scale, button->y_root * scale};
  GdkRectangle area{0, 0, 0, 0};
  if (gtk_status_icon_get_geometry(icon, nullptr, &area, nullptr)) {
    event.rect = {{area.x * scale, area.y * scale},
                  {static_cast<std::uint32_t>(std::max(0, area.width * scale)),
                   static_cast<std::uint32_t>(std::max(0, area.height * scale))}};
  }
  return event;
}

void report(const TrayParts& parts, const core::TrayIconEvent& event) {
  // The shared_ptr copy keeps the slot alive through the call, even if the handler destroys the
  // icon.
  const auto handler = parts.handler;
  if (handler && *handler) (*handler)(event);
}

// GDK sends a press for each click and then a 2BUTTON_PRESS, so a double click reports two
// click-down events plus one double_click. Triple presses are ignored. TRUE marks each event as
// handled.
gboolean on_press(GtkStatusIcon* icon, GdkEventButton* button, gpointer data) {
  const std::shared_ptr<TrayParts> parts = *static_cast<std::shared_ptr<TrayParts>*>(data);
  const auto which = button_of(button->button);
  if (!parts->alive || !which) return TRUE;
  core::TrayIconEvent event = event_of(icon, *parts, button);
  event.button = *which;
  if (button->type == GDK_BUTTON_PRESS) {
    event.kind = core::TrayIconEvent::Kind::click;
    event.state = core::MouseButtonState::down;
  } else if (button->type == GDK_2BUTTON_PRESS) {
    event.kind = core::TrayIconEvent::Kind::double_click;
  } else {
    return TRUE;
  }
  report(*parts, event);
  return TRUE;
}

// The release is reported before the menu is considered, so the handler sees the up event first.
gboolean on_release(GtkStatusIcon* icon, GdkEventButton* button, gpointer data) {
  const std::shared_ptr<TrayParts> parts = *static_cast<std::shared_ptr<TrayParts>*>(data);
  const auto which = button_of(button->button);
  if (!parts->alive || !which) return TRUE;
  core::TrayIconEvent event = event_of(icon, *parts, button);
  event.kind = core::TrayIconEvent::Kind::click;
  event.button = *which;
  event.state = core::MouseButtonState::up;
  report(*parts, event);
  const bool opens =
      *which == core::MouseButton::right || (*which == core::MouseButton::left && parts->menu_on_left_click);
  // alive is checked again because the handler may have destroyed the icon, which also nulls the
  // menu; parts itself stays valid through the local copy.
  if (parts->alive && opens && parts->menu && button->window) {
    // The menu's bottom left corner at the cursor.
    const GdkRectangle cursor{static_cast<int>(button->x), static_cast<int>(button->y), 1, 1};
    // The 1×1 rectangle is in the event window's coordinates, and the menu's south-west corner is
    // anchored to its north-west corner. Passing the event lets GTK take its device and time for
    // the popup grab.
    gtk_menu_popup_at_rect(GTK_MENU(parts->menu), button->window, &cursor, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_SOUTH_WEST, reinterpret_cast<GdkEvent*>(button));
  }
  return TRUE;
}

// The pixel data is expected to hold width × height × 4 bytes, with 8-bit RGBA and alpha, so a
// 16-pixel-wide image has a 64-byte row stride. The GBytes copies the data, and the pixbuf keeps
// its own reference, so ours is dropped.
GdkPixbuf* pixbuf_of(const core::TrayImage& image) {
  GBytes* pixels = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(pixels);
  return pixbuf;
}

class GtkTrayIcon : public core::NativeTray {
 public:
  // The icon takes its own reference on the menu so that the menu outlives the caller's handle
  // while the icon can pop it up.
  GtkTrayIcon(const core::TrayDescription& description, std::shared_ptr<GtkTraySystem::Handler> handler)
      : icon_(gtk_status_icon_new()), parts_(std::make_shared<TrayParts>()) {
    parts_->id = description.id;
    parts_->handler = std::move(handler);
    parts_->menu_on_left_click = description.menu_on_left_click;
    if (description.menu) parts_->menu = GTK_WIDGET(g_object_ref(menu_widget(description.menu)));
    // No gtk_status_icon_set_name: on an icon that is already shown it re-creates
    // the tray window, and the old window's late map event makes GDK log a
    // critical on standard error.
    if (description.image) {
      GdkPixbuf* pixbuf = pixbuf_of(*description.image);
      gtk_status_icon_set_from_pixbuf(icon_, pixbuf);
      g_object_unref(pixbuf);
    }
    if (description.tooltip) gtk_status_icon_set_tooltip_text(icon_, description.tooltip->c_str());
    // Both handlers are connected before the icon becomes visible, so the first click after
    // showing is already seen.
    press_ = connect("button-press-event", G_CALLBACK(on_press));
    release_ = connect("button-release-event", G_CALLBACK(on_release));
    gtk_status_icon_set_visible(icon_, TRUE);
  }

  // alive is cleared before anything else, for callbacks that hold the parts beyond this point.
  // Disconnecting frees the closures' shared_ptr copies.
  ~GtkTrayIcon() override {
    parts_->alive = false;
    g_signal_handler_disconnect(icon_, press_);
    g_signal_handler_disconnect(icon_, release_);
    gtk_status_icon_set_visible(icon_, FALSE);
    g_object_unref(icon_);
    if (parts_->menu) {
      // An open menu is closed before the reference is dropped, and nulling the pointer makes
      // on_release see no menu.
      gtk_menu_popdown(GTK_MENU(parts_->menu));
      g_object_unref(parts_->menu);
      parts_->menu = nullptr;
    }
  }

  GtkTrayIcon(const GtkTrayIcon&) = delete;
  GtkTrayIcon& operator=(const GtkTrayIcon&) = delete;

  // Always succeeds. nullopt turns the tooltip off entirely instead of setting an empty text.
  Status set_tooltip(std::optional<std::string_view> text) override {
    if (text) {
      gtk_status_icon_set_tooltip_text(icon_, std::string(*text).c_str());
    } else {
      gtk_status_icon_set_has_tooltip(icon_, FALSE);
    }
    return {};
  }

 private:
  // Each connection gets its own shared_ptr copy, which the destroy notify deletes on disconnect.
  gulong connect(const char* signal, GCallback callback) {
    return g_signal_connect_data(
        icon_, signal, callback, new std::shared_ptr<TrayParts>(parts_),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<TrayParts>*>(data); },
        GConnectFlags{});
  }

  GtkStatusIcon* icon_;
  std::shared_ptr<TrayParts> parts_;
  gulong press_ = 0;
  gulong release_ = 0;
};

}  // namespace

// Gives null for a menu that this backend did not create.
GtkWidget* menu_widget(core::NativeMenu* menu) {
  auto* ours = dynamic_cast<GtkMenuOfEntries*>(menu);
  return ours ? ours->widget() : nullptr;
}

// The slot exists from construction, empty, so items can capture it before any handler is set.
GtkMenuSystem::GtkMenuSystem() : handler_(std::make_shared<Handler>()) {}

Expected<std::unique_ptr<core::NativeMenuItem>, std::string> GtkMenuSystem::create_text_item(
    std::string_view id, std::string_view text, bool enabled, std::optional<std::string_view> accelerator) {
  (void)accelerator;  // GtkMenu shows accelerators only with an accelerator group, which tray menus lack
  GtkWidget* item = gtk_menu_item_new_with_label(std::string(text).c_str());
  gtk_widget_set_sensitive(item, enabled);
  // Each item's choice carries a copy of its id and the shared slot.
  g_signal_connect_data(
      item, "activate", G_CALLBACK(on_item_activate), new ItemChoice{std::string(id), handler_},
      [](gpointer data, GClosure*) { delete static_cast<ItemChoice*>(data); }, GConnectFlags{});
  // Shown now because a menu displays only its shown children.
  gtk_widget_show(item);
  return std::unique_ptr<core::NativeMenuItem>(std::make_unique<GtkTextItem>(item));
}

Expected<std::unique_ptr<core::NativeMenuEntry>, std::string> GtkMenuSystem::create_separator() {
  auto separator = std::make_unique<GtkSeparatorEntry>();
  gtk_widget_show(separator->widget());
  return std::unique_ptr<core::NativeMenuEntry>(std::move(separator));
}

// Every entry is checked before the menu is created, so a refused list changes nothing. A refused
// entry is one from another backend, or one that already has a parent. Accepted entries are
// appended in the given order.
Expected<std::unique_ptr<core::NativeMenu>, std::string> GtkMenuSystem::create_menu(
    const std::vector<core::NativeMenuEntry*>& entries) {
  std::vector<GtkWidget*> widgets;
  for (auto* entry : entries) {
    const auto* ours = dynamic_cast<const GtkMenuEntry*>(entry);
    if (!ours) return unexpected(std::string("not a menu entry of this backend"));
    if (gtk_widget_get_parent(ours->widget()))
      return unexpected(std::string("the entry is already in a menu"));
    widgets.push_back(ours->widget());
  }
  auto menu = std::make_unique<GtkMenuOfEntries>();
  for (GtkWidget* widget : widgets) gtk_menu_shell_append(GTK_MENU_SHELL(menu->widget()), widget);
  return std::unique_ptr<core::NativeMenu>(std::move(menu));
}

// Replaces the function inside the shared slot, so items already created report to the new
// handler.
void GtkMenuSystem::set_event_handler(std::function<void(std::string item_id)> handler) {
  *handler_ = std::move(handler);
}

// As in GtkMenuSystem, the slot is created empty so icons can share it before a handler is set.
GtkTraySystem::GtkTraySystem() : handler_(std::make_shared<Handler>()) {}

// Construction itself cannot fail here, so the result always holds an icon.
Expected<std::unique_ptr<core::NativeTray>, std::string> GtkTraySystem::create_tray(
    const core::TrayDescription& description) {
  return std::unique_ptr<core::NativeTray>(std::make_unique<GtkTrayIcon>(description, handler_));
}

// Every existing icon shares this slot and reports to the new handler.
void GtkTraySystem::set_event_handler(std::function<void(core::TrayIconEvent event)> handler) {
  *handler_ = std::move(handler);
}

}  // namespace runtime::gtk
