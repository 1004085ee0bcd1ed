/*
 * Builds menu items, separators and menus by running each backend call on the event-loop thread
 * through await_on_loop, then wraps each result in a shared record. Entry records keep a weak link
 * back to the application so later calls can reach the loop or report it gone. A menu record holds
 * shared references to its entries' records, so they outlive it.
 */
#include "runtime/core/menu.h"

#include <utility>

#include "runtime/core/app_state.h"

namespace runtime::core {

namespace {

// Null when the backend gave no menu system.
MenuSystem* menu_system(detail::AppState& state) { return state.platform().menus.get(); }

constexpr std::string_view no_menu_system_text = "no native menu facility";

}  // namespace

Expected<MenuItem, std::string> MenuItem::create(const AppControl& app, std::string id, std::string text,
                                                 bool enabled, std::optional<std::string> accelerator) {
  using R = Expected<MenuItem, std::string>;
  auto& state = app.internals();
  // Capturing by reference holds because await_on_loop returns only after the task has run or been
  // dropped.
  return state.await_on_loop<R>([&state, &id, &text, enabled, &accelerator]() -> R {
    auto* menus = menu_system(state);
    if (!menus) return unexpected(std::string(no_menu_system_text));
    std::optional<std::string_view> keys;
    if (accelerator) keys = *accelerator;
    auto native = menus->create_text_item(id, text, enabled, keys);
    if (!native) return unexpected(std::move(native).error());
    auto record = std::make_shared<detail::MenuEntryRecord>();
    record->id = std::move(id);
    // The raw pointer is taken before ownership moves into the record; both then name the same
    // object.
    record->item = native->get();
    record->native = std::move(*native);
    record->app = state.weak_from_this();
    return MenuItem(std::move(record));
  });
}

const std::string& MenuItem::id() const { return record_->id; }

Status MenuItem::set_text(std::string text) const {
  auto state = record_->app.lock();
  // Once the application state is gone, the loop is treated as gone too.
  if (!state) return unexpected(std::string(detail::loop_gone_text));
  // A copy of the record goes into the task, so it stays alive while the loop runs it.
  auto record = record_;
  return state->await_on_loop<Status>([record, text = std::move(text)]() -> Status {
    if (!record->item) return unexpected(std::string("not a text item"));
    return record->item->set_text(text);
  });
}

Expected<Separator, std::string> Separator::create(const AppControl& app) {
  using R = Expected<Separator, std::string>;
  auto& state = app.internals();
  return state.await_on_loop<R>([&state]() -> R {
    auto* menus = menu_system(state);
    if (!menus) return unexpected(std::string(no_menu_system_text));
    auto native = menus->create_separator();
    if (!native) return unexpected(std::move(native).error());
    auto record = std::make_shared<detail::MenuEntryRecord>();
    record->native = std::move(*native);
    record->app = state.weak_from_this();
    return Separator(std::move(record));
  });
}

Expected<Menu, std::string> Menu::with_items(const AppControl& app, const std::vector<MenuEntry>& entries) {
  using R = Expected<Menu, std::string>;
  auto& state = app.internals();
  return state.await_on_loop<R>([&state, &entries]() -> R {
    auto* menus = menu_system(state);
    if (!menus) return unexpected(std::string(no_menu_system_text));
    auto record = std::make_shared<detail::MenuRecord>();
    std::vector<NativeMenuEntry*> natives;
    for (const auto& entry : entries) {
      // The entry records are kept even though the native menu only gets raw pointers; MenuRecord
      // destroys its native menu before these entries, because members are destroyed in reverse
      // order.
      const auto& entry_record = std::visit([](const auto& e) { return e.record(); }, entry);
      record->entries.push_back(entry_record);
      natives.push_back(entry_record->native.get());
    }
    auto native = menus->create_menu(natives);
    if (!native) return unexpected(std::move(native).error());
    record->native = std::move(*native);
    return Menu(std::move(record));
  });
}

}  // namespace runtime::core
