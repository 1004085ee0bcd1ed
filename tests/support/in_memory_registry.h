// InMemoryRegistry: HKEY_CURRENT_USER in memory, for the launch-at-login
// algorithms. Key paths and value names compare case-insensitively (ASCII), as
// Windows does; errors carry Windows' codes and texts (2: "The system cannot
// find the file specified.", 5: "Access is denied.").
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "runtime/autostart/registry_store.h"

namespace fakes {

class InMemoryRegistry : public runtime::autostart::UserRegistry {
 public:
  void create_key(const std::string& path);
  void put(const std::string& path, const std::string& name, runtime::autostart::RegistryValue value);
  std::optional<runtime::autostart::RegistryValue> get(const std::string& path, const std::string& name) const;
  std::size_t value_count(const std::string& path) const;
  // Keys whose values cannot be written (error 5).
  std::set<std::string> read_only_keys;

  runtime::Expected<std::unique_ptr<runtime::autostart::RegistryKey>, runtime::core::OsError> open_key(
      std::string_view path, runtime::autostart::RegistryRight right) override;

 private:
  friend class InMemoryKey;
  using Values = std::map<std::string, runtime::autostart::RegistryValue>;
  mutable std::mutex mutex_;
  std::map<std::string, Values> keys_;  // by folded path; values by folded name
};

}  // namespace fakes
