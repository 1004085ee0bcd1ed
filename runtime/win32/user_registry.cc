/*
 * Implements the launch-at-login registry interface over HKEY_CURRENT_USER. current_user_registry
 * hands out a stateless opener, and open_key opens an existing subkey and wraps its HKEY in an
 * owning key object. That object's methods convert each UTF-8 name to UTF-16 and turn any nonzero
 * LSTATUS into an OsError through os_error.
 */
#include "runtime/win32/user_registry.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "runtime/win32/text.h"

namespace runtime::win32 {

namespace {

using core::OsError;
using runtime::autostart::RegistryRight;
using runtime::autostart::RegistryValue;

// Sole owner of one open HKEY, closed in the destructor; copying is deleted so the handle is
// closed exactly once.
class Win32RegistryKey : public runtime::autostart::RegistryKey {
 public:
  explicit Win32RegistryKey(HKEY key) : key_(key) {}
  ~Win32RegistryKey() override { RegCloseKey(key_); }
  Win32RegistryKey(const Win32RegistryKey&) = delete;
  Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

  Expected<void, OsError> set_value(std::string_view name, std::uint32_t type,
                                    std::span<const std::uint8_t> data) override {
    const LSTATUS status =
        RegSetValueExW(key_, to_wide(name).c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    if (status != ERROR_SUCCESS) return unexpected(os_error(static_cast<unsigned long>(status)));
    return {};
  }

  Expected<void, OsError> delete_value(std::string_view name) override {
    const LSTATUS status = RegDeleteValueW(key_, to_wide(name).c_str());
    if (status != ERROR_SUCCESS) return unexpected(os_error(static_cast<unsigned long>(status)));
    return {};
  }

  Expected<RegistryValue, OsError> query_value(std::string_view name) override {
    const std::wstring wide_name = to_wide(name);
    RegistryValue value;
    DWORD size = 0;
    // A null data buffer makes this first call report only the size needed.
    LSTATUS status = RegQueryValueExW(key_, wide_name.c_str(), nullptr, nullptr, nullptr, &size);
    // The value may grow between the two calls; read until the buffer holds it.
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
      value.data.resize(size);
      DWORD type = 0;
      // ERROR_MORE_DATA updates size, and the loop resizes and retries; any other failure leaves
      // the loop with its status.
      status = RegQueryValueExW(key_, wide_name.c_str(), nullptr, &type, value.data.data(), &size);
      if (status == ERROR_SUCCESS) {
        value.type = type;
        value.data.resize(size);
        return value;
      }
    }
    return unexpected(os_error(static_cast<unsigned long>(status)));
  }

 private:
  HKEY key_;
};

class Win32UserRegistry : public runtime::autostart::UserRegistry {
 public:
  Expected<std::unique_ptr<runtime::autostart::RegistryKey>, OsError> open_key(std::string_view path,
                                                                  RegistryRight right) override {
    // Any right other than set_value opens for reading.
    const REGSAM access = right == RegistryRight::set_value ? KEY_SET_VALUE : KEY_READ;
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, to_wide(path).c_str(), 0, access, &key);
    if (status != ERROR_SUCCESS) return unexpected(os_error(static_cast<unsigned long>(status)));
    return std::unique_ptr<runtime::autostart::RegistryKey>(std::make_unique<Win32RegistryKey>(key));
  }
};

}  // namespace

// Each call makes a new opener; it holds no state, so instances are interchangeable.
std::shared_ptr<runtime::autostart::UserRegistry> current_user_registry() { return std::make_shared<Win32UserRegistry>(); }

}  // namespace runtime::win32
