// Where a page call comes from: one of the runtime's own internal pages (local),
// or any other page (remote, with the page's parsed URL).
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "runtime/url/url.h"

namespace runtime::bridge {

// The runtime's own application host: its pages are served from
// http(s)://<app_host_name>.localhost, and a registered custom protocol <name>
// from http(s)://<name>.localhost.
inline constexpr std::string_view app_host_name = "vorn";

struct CallOrigin {
  enum class Kind { local, remote };

  Kind kind = Kind::remote;
  std::optional<url::Url> url;  // remote only; absent when the page URL does not parse

  static CallOrigin local() { return {Kind::local, std::nullopt}; }
  static CallOrigin remote(std::optional<url::Url> page) { return {Kind::remote, std::move(page)}; }
  bool is_local() const { return kind == Kind::local; }
};

// Parses the page URL once. Local when the scheme is http or https and the host
// name is "<app_host_name>.localhost" or "<custom protocol>.localhost"; remote otherwise.
CallOrigin classify_call_origin(std::string_view page_url,
                                std::span<const std::string_view> custom_protocols = {});

}  // namespace runtime::bridge
