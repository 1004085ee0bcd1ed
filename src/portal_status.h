// The portal's status on the tray: PortalStatus and its two JSON readers with
// their error texts, the status text and the tooltip, TrayState in the
// application's StateStore, apply_portal_status, and the page-load hook that
// falls back to the signed-out status on the portal's sign-in pages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "runtime/core/app_control.h"
#include "runtime/core/menu.h"
#include "runtime/core/window.h"
#include "runtime/support/expected.h"
#include "runtime/url/url.h"

namespace shell {

inline constexpr std::string_view app_title = "Horalis - 교사용";
inline constexpr std::string_view signed_out_text = "로그인 필요";

struct PortalStatus {
  bool logged_in = false;
  std::optional<std::string> teacher_name;
  std::optional<std::string> realtime;
  friend bool operator==(const PortalStatus&, const PortalStatus&) = default;
};

struct TrayState {
  runtime::core::MenuItem status_item;
};

// "invalid type: <text of the value found>, expected <expected>".
std::string invalid_type_error(const nlohmann::json& found, std::string_view expected);

// The readers: a PortalStatus, or the error text of the first fault.
runtime::Expected<PortalStatus, std::string> read_portal_status_object(
    const nlohmann::json::object_t& object);
runtime::Expected<PortalStatus, std::string> read_portal_status_array(
    const nlohmann::json::array_t& elements);
// Picks the reader by the value's type; any other value is an invalid type.
runtime::Expected<PortalStatus, std::string> read_portal_status(const nlohmann::json& value);

std::string connection_text(const std::optional<std::string>& realtime);
std::string status_text(const PortalStatus& status);
// app_title, a line feed, the status text.
std::string tray_tooltip(std::string_view status_text);

void manage_tray_state(const runtime::core::AppControl& app, TrayState state);
const TrayState* tray_state(const runtime::core::AppControl& app);

// Sets the status text on the status item and the tooltip of tray icon "main";
// their failures are ignored. A missing TrayState is fatal.
void apply_portal_status(const runtime::core::AppControl& app, PortalStatus status);

// Whether a page path begins with "/u/signin", "/u/connect" or "/auth/".
bool is_sign_in_path(std::string_view path);

// The page-load hook: the signed-out status on every load of a sign-in page.
void on_portal_page_load(const runtime::core::WebView& webview, const runtime::url::Url& url,
                         runtime::core::PageLoadPhase phase);

}  // namespace shell
