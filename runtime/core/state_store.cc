/*
 * Backs StateStore's templates with one type-keyed map, each access under a mutex.
 */
#include "runtime/core/state_store.h"

#include <cxxabi.h>

#include <cstdlib>

namespace runtime::core {

bool StateStore::insert(std::type_index type, std::shared_ptr<const void> value) {
  std::lock_guard lock(mutex_);
  // emplace keeps an existing value, so a duplicate gives false and its new value is dropped with
  // the shared_ptr.
  return values_.emplace(type, std::move(value)).second;
}

const void* StateStore::find(std::type_index type) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(type);
  return it == values_.end() ? nullptr : it->second.get();
}

void StateStore::clear() {
  std::unordered_map<std::type_index, std::shared_ptr<const void>> values;
  {
    std::lock_guard lock(mutex_);
    // The values are destroyed after unlocking, so destructors that reach the store don't block on
    // its mutex.
    values.swap(values_);
  }
}

std::string StateStore::missing_message(std::type_index type) {
  int status = 0;
  // If demangling fails, the raw type name is used.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);  // NOLINT: allocated by the demangler
  return "state not managed for type `" + name + "`; store it with manage() before fetching it";
}

}  // namespace runtime::core
