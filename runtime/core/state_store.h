// StateStore: the application's shared values, at most one per type. A value
// is stored once and stays in place, unchanged, until the application ends;
// a second value of a stored type is refused and dropped. Thread-safe.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace runtime::core {

class StateStore {
 public:
  // Stores `value` unless a value of T is there; gives whether it was stored.
  template <class T>
  bool manage(T value) {
    return insert(typeid(T), std::make_shared<const T>(std::move(value)));
  }

  // The stored value of T, or nullptr.
  template <class T>
  const T* try_get() const {
    return static_cast<const T*>(find(typeid(T)));
  }

  // The message of a fetch of T that found nothing; it names the type.
  template <class T>
  static std::string missing_message() {
    return missing_message(typeid(T));
  }

  void clear();

 private:
  bool insert(std::type_index type, std::shared_ptr<const void> value);
  const void* find(std::type_index type) const;
  static std::string missing_message(std::type_index type);

  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<const void>> values_;
};

}  // namespace runtime::core
