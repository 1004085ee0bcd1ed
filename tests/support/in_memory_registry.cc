/*
 * Keeps a per-user registry as a map from folded key paths to maps of folded value names, all
 * guarded by one mutex, so tests can seed and inspect values while the code under test reaches
 * them only through open_key. open_key hands out InMemoryKey handles that point back to the
 * registry and check the right they were opened with before each write, delete or query. Missing
 * keys and values fail with error 2, and a wrong right or a read-only key fails with error 5.
 */
#include "tests/support/in_memory_registry.h"

#include <utility>

namespace fakes {

using runtime::Expected;
using runtime::unexpected;
using runtime::core::OsError;
using runtime::autostart::RegistryRight;
using runtime::autostart::RegistryValue;

namespace {

// Lowers only ASCII A to Z, so the bytes of multi-byte UTF-8 names stay as they are and such names
// match only when their bytes are equal.
std::string fold(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

OsError not_found() { return OsError{2, "The system cannot find the file specified."}; }
OsError access_denied() { return OsError{5, "Access is denied."}; }

}  // namespace

class InMemoryKey : public runtime::autostart::RegistryKey {
 public:
  InMemoryKey(InMemoryRegistry& registry, std::string path, RegistryRight right)
      : registry_(registry), path_(std::move(path)), right_(right) {}

  Expected<void, OsError> set_value(std::string_view name, std::uint32_t type,
                                    std::span<const std::uint8_t> data) override {
    // The right must match exactly: a handle opened for read cannot write or delete, and one
    // opened for set_value cannot query.
    if (right_ != RegistryRight::set_value) return unexpected(access_denied());
    std::lock_guard lock(registry_.mutex_);
    // read_only_keys holds paths as the test wrote them, so each is folded here before it is
    // compared with the already folded path_.
    for (const auto& key : registry_.read_only_keys) {
      if (fold(key) == path_) return unexpected(access_denied());
    }
    registry_.keys_[path_][fold(name)] =
        RegistryValue{type, std::vector<std::uint8_t>(data.begin(), data.end())};
    return {};
  }

  Expected<void, OsError> delete_value(std::string_view name) override {
    if (right_ != RegistryRight::set_value) return unexpected(access_denied());
    std::lock_guard lock(registry_.mutex_);
    auto& values = registry_.keys_[path_];
    // A name that was never present erases nothing and is reported as error 2.
    if (values.erase(fold(name)) == 0) return unexpected(not_found());
    return {};
  }

  Expected<RegistryValue, OsError> query_value(std::string_view name) override {
    if (right_ != RegistryRight::read) return unexpected(access_denied());
    std::lock_guard lock(registry_.mutex_);
    const auto& values = registry_.keys_[path_];
    auto it = values.find(fold(name));
    if (it == values.end()) return unexpected(not_found());
    return it->second;
  }

 private:
  InMemoryRegistry& registry_;
  std::string path_;
  RegistryRight right_;
};

void InMemoryRegistry::create_key(const std::string& path) {
  std::lock_guard lock(mutex_);
  // operator[] adds an empty key when it is missing and leaves the values of an existing key
  // untouched, so calling this twice is harmless.
  keys_[fold(path)];
}

void InMemoryRegistry::put(const std::string& path, const std::string& name, RegistryValue value) {
  std::lock_guard lock(mutex_);
  keys_[fold(path)][fold(name)] = std::move(value);
}

std::optional<RegistryValue> InMemoryRegistry::get(const std::string& path, const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto key = keys_.find(fold(path));
  if (key == keys_.end()) return std::nullopt;
  auto value = key->second.find(fold(name));
  if (value == key->second.end()) return std::nullopt;
  return value->second;
}

std::size_t InMemoryRegistry::value_count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto key = keys_.find(fold(path));
  // A key that was never created counts as having zero values instead of failing.
  return key == keys_.end() ? 0 : key->second.size();
}

Expected<std::unique_ptr<runtime::autostart::RegistryKey>, OsError> InMemoryRegistry::open_key(std::string_view path,
                                                                                  RegistryRight right) {
  std::string folded = fold(path);
  std::lock_guard lock(mutex_);
  // Only keys made by create_key or put can be opened; the handle keeps the folded path and a
  // reference to this registry, which must outlive it.
  if (keys_.find(folded) == keys_.end()) return unexpected(not_found());
  return std::unique_ptr<runtime::autostart::RegistryKey>(std::make_unique<InMemoryKey>(*this, std::move(folded), right));
}

}  // namespace fakes
