// Native menus: the backend interfaces (NativeMenuEntry, NativeMenuItem,
// NativeMenu, MenuSystem) and the runtime's reference-counted handles MenuItem,
// Separator and Menu. A menu holds its entries; releasing a handle removes
// nothing while another holder keeps the thing.
//
// Backend objects are created and called on the event-loop thread only.
// MenuItem::set_text called off the loop thread is handed to the loop and
// its result awaited.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/core/app_control.h"
#include "runtime/support/expected.h"

namespace runtime::core {

class NativeMenuEntry {
 public:
  virtual ~NativeMenuEntry() = default;
};

class NativeMenuItem : public NativeMenuEntry {
 public:
  virtual Status set_text(std::string_view text) = 0;
};

class NativeMenu {
 public:
  virtual ~NativeMenu() = default;
};

class MenuSystem {
 public:
  virtual ~MenuSystem() = default;
  virtual Expected<std::unique_ptr<NativeMenuItem>, std::string> create_text_item(
      std::string_view id, std::string_view text, bool enabled,
      std::optional<std::string_view> accelerator) = 0;
  virtual Expected<std::unique_ptr<NativeMenuEntry>, std::string> create_separator() = 0;
  // A menu showing `entries` in this order; they stay owned by the runtime,
  // which keeps them alive as long as the menu.
  virtual Expected<std::unique_ptr<NativeMenu>, std::string> create_menu(
      const std::vector<NativeMenuEntry*>& entries) = 0;
  // Where the backend reports the id of a chosen item of any of its menus.
  // Set once, before any menu exists.
  virtual void set_event_handler(std::function<void(std::string item_id)> handler) = 0;
};

namespace detail {
struct MenuEntryRecord;
struct MenuRecord;
}  // namespace detail

class MenuItem {
 public:
  static Expected<MenuItem, std::string> create(const AppControl& app, std::string id, std::string text,
                                                bool enabled, std::optional<std::string> accelerator = {});

  const std::string& id() const;
  Status set_text(std::string text) const;

  const std::shared_ptr<detail::MenuEntryRecord>& record() const { return record_; }

 private:
  explicit MenuItem(std::shared_ptr<detail::MenuEntryRecord> record) : record_(std::move(record)) {}
  std::shared_ptr<detail::MenuEntryRecord> record_;
};

class Separator {
 public:
  static Expected<Separator, std::string> create(const AppControl& app);

  const std::shared_ptr<detail::MenuEntryRecord>& record() const { return record_; }

 private:
  explicit Separator(std::shared_ptr<detail::MenuEntryRecord> record) : record_(std::move(record)) {}
  std::shared_ptr<detail::MenuEntryRecord> record_;
};

using MenuEntry = std::variant<MenuItem, Separator>;

class Menu {
 public:
  static Expected<Menu, std::string> with_items(const AppControl& app, const std::vector<MenuEntry>& entries);

  const std::shared_ptr<detail::MenuRecord>& record() const { return record_; }

 private:
  explicit Menu(std::shared_ptr<detail::MenuRecord> record) : record_(std::move(record)) {}
  std::shared_ptr<detail::MenuRecord> record_;
};

}  // namespace runtime::core
