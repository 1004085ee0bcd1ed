/*
 * Classifies a page URL as local or remote for the permission check, parsing it only once.
 */
#include "runtime/bridge/call_origin.h"

#include <utility>

namespace runtime::bridge {

namespace {

// "<name>.localhost"
bool is_internal_host(std::string_view host, std::string_view name) {
  constexpr std::string_view suffix = ".localhost";
  // The size test forces the host to be exactly name plus ".localhost": vorn.localhost (4 + 10 =
  // 14) matches, while xvorn.localhost and a.vorn.localhost do not.
  return host.size() == name.size() + suffix.size() && host.starts_with(name) && host.ends_with(suffix);
}

}  // namespace

CallOrigin classify_call_origin(std::string_view page_url,
                                std::span<const std::string_view> custom_protocols) {
  auto parsed = url::Url::parse(page_url);
  // A URL that fails to parse is remote, with no URL attached.
  if (!parsed) return CallOrigin::remote(std::nullopt);

  std::string_view scheme = parsed->protocol();
  if (scheme == "http:" || scheme == "https:") {
    std::string_view host = parsed->hostname();
    if (is_internal_host(host, app_host_name)) return CallOrigin::local();
    for (std::string_view protocol : custom_protocols) {
      if (is_internal_host(host, protocol)) return CallOrigin::local();
    }
  }
  // Every other scheme, and any other host, is remote.
  return CallOrigin::remote(std::move(*parsed));
}

}  // namespace runtime::bridge
