/*
 * Looks up embedded files by path, giving a pointer into the table or null when absent, and
 * defines AppContext's special members where AccessAuthority's full type is included.
 */
#include "runtime/context/app_context.h"

#include "runtime/bridge/access_authority.h"

namespace runtime::context {

const std::vector<std::uint8_t>* AssetTable::find(std::string_view path) const {
  auto it = files.find(std::string(path));
  return it == files.end() ? nullptr : &it->second;
}

AppContext::AppContext() = default;
AppContext::AppContext(AppContext&&) noexcept = default;
AppContext& AppContext::operator=(AppContext&&) noexcept = default;
AppContext::~AppContext() = default;

}  // namespace runtime::context
