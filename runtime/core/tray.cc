/*
 * Creates system-tray icons through the platform's tray facility and gives handles for changing
 * them. TrayIconBuilder gathers the description, and build runs on the loop thread: it asks the
 * backend for a native icon, wraps it in a shared TrayRecord with the menu and hooks, and
 * registers the record and any menu hook with the application state. TrayIcon keeps that record
 * and sends tooltip changes to the loop.
 */
#include "runtime/core/tray.h"

#include <utility>

#include "runtime/core/app_state.h"

namespace runtime::core {

TrayIcon::TrayIcon(AppControl app, std::shared_ptr<detail::TrayRecord> record)
    : app_(std::move(app)), record_(std::move(record)) {}

const std::string& TrayIcon::id() const { return record_->id; }

Status TrayIcon::set_tooltip(std::optional<std::string> text) const {
  // Copied so the task owns a reference to the record of its own, apart from this handle.
  auto record = record_;
  return app_.internals().await_on_loop<Status>([record, text = std::move(text)]() -> Status {
    // A record whose native icon has been released answers with an error instead of calling
    // through null.
    if (!record->native) return unexpected(std::string("the tray icon no longer exists"));
    std::optional<std::string_view> view;
    // The view points into the task's own copy of the text, which outlives the native call; no
    // text passes on as nullopt.
    if (text) view = *text;
    return record->native->set_tooltip(view);
  });
}

TrayIconBuilder::TrayIconBuilder(std::string id) : id_(std::move(id)) {}

TrayIconBuilder& TrayIconBuilder::icon(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height) {
  // Computed in 64 bits so width × height × 4 cannot wrap; a 16 × 16 icon needs exactly 1024
  // bytes.
  const auto expected = std::uint64_t{width} * std::uint64_t{height} * 4u;
  if (width == 0 || height == 0 || rgba.size() != expected) {
    // A bad image also discards an image set by an earlier call.
    image_.reset();
    return *this;
  }
  image_ = TrayImage{std::vector<std::uint8_t>(rgba.begin(), rgba.end()), width, height};
  return *this;
}

TrayIconBuilder& TrayIconBuilder::tooltip(std::string text) {
  tooltip_ = std::move(text);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::menu(Menu menu) {
  menu_ = std::move(menu);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::menu_on_left_click(bool enabled) {
  menu_on_left_click_ = enabled;
  return *this;
}

TrayIconBuilder& TrayIconBuilder::on_menu_event(MenuEventHook hook) {
  menu_hook_ = std::move(hook);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::on_tray_icon_event(TrayIconHook hook) {
  icon_hook_ = std::move(hook);
  return *this;
}

Expected<TrayIcon, std::string> TrayIconBuilder::build(const AppControl& app) {
  using R = Expected<TrayIcon, std::string>;
  auto& state = app.internals();
  return state.await_on_loop<R>([this, &app, &state]() -> R {
    auto* trays = state.platform().trays.get();
    if (!trays) return unexpected(std::string("no system-tray facility"));
    TrayDescription description;
    description.id = id_;
    description.image = image_;
    description.tooltip = tooltip_;
    // The record built below keeps the menu's record, which keeps this native menu alive as long
    // as the icon.
    description.menu = menu_ ? menu_->record()->native.get() : nullptr;
    description.menu_on_left_click = menu_on_left_click_;
    auto native = trays->create_tray(description);
    if (!native) return unexpected(std::move(native).error());
    auto record = std::make_shared<detail::TrayRecord>();
    record->id = id_;
    record->native = std::move(*native);
    if (menu_) record->menu = menu_->record();
    record->icon_hook = icon_hook_;
    // Weak, so the tray record does not keep the application state alive.
    record->app = state.weak_from_this();
    state.add_tray(record);
    if (menu_hook_) state.add_menu_hook(menu_hook_);
    return TrayIcon(app, std::move(record));
  });
}

}  // namespace runtime::core
