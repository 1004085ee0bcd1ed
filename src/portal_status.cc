/*
 * Turns the status a portal page reports, as a JSON object or a three-element array, into a
 * PortalStatus, and shows it as text on the tray's status item and in the icon tooltip. The
 * readers stop at the first fault and return its error text, built with invalid_type_error and
 * invalid_length. apply_portal_status needs the TrayState that manage_tray_state put in the
 * application's StateStore; without it the application is failed. on_portal_page_load puts the
 * tray back to the signed-out status whenever a sign-in page loads.
 */
#include "src/portal_status.h"

#include <array>
#include <utility>

#include "runtime/core/tray.h"
#include "runtime/json/json.h"

namespace shell {

using runtime::Expected;
using runtime::unexpected;
using runtime::core::AppControl;

namespace {

constexpr std::string_view a_boolean = "a boolean";
constexpr std::string_view a_string = "a string";

// Accepts only a JSON boolean, so 0, 1 and the strings "true" and "false" are all type errors.
Expected<bool, std::string> read_flag(const nlohmann::json& value) {
  if (!value.is_boolean()) return unexpected(invalid_type_error(value, a_boolean));
  return value.get<bool>();
}

// JSON null maps to an empty optional, so a reported null reads the same as an absent key; any
// other non-string is a type error.
Expected<std::optional<std::string>, std::string> read_optional_text(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return unexpected(invalid_type_error(value, a_string));
  return std::optional<std::string>(value.get<std::string>());
}

std::string invalid_length(std::size_t count, std::string_view expected) {
  return "invalid length " + std::to_string(count) + ", expected " + std::string(expected);
}

constexpr std::string_view three_elements = "struct PortalStatus with 3 elements";

}  // namespace

std::string invalid_type_error(const nlohmann::json& found, std::string_view expected) {
  return "invalid type: " + runtime::json::describe_value(found) + ", expected " + std::string(expected);
}

// Unknown keys are skipped, and teacherName and realtime may be absent and then stay empty; only
// loggedIn is required. A bad value returns at once, so under the key order below {"loggedIn": 1,
// "realtime": 2} reports the loggedIn error, not the realtime one.
Expected<PortalStatus, std::string> read_portal_status_object(const nlohmann::json::object_t& object) {
  PortalStatus status;
  bool has_logged_in = false;
  // The object's entries come in ascending byte order of their keys.
  for (const auto& [key, value] : object) {
    if (key == "loggedIn") {
      auto flag = read_flag(value);
      if (!flag) return unexpected(std::move(flag).error());
      status.logged_in = *flag;
      has_logged_in = true;
    } else if (key == "realtime" || key == "teacherName") {
      // Both optional fields share one reader, and the ternary below picks the member to assign by
      // key.
      auto text = read_optional_text(value);
      if (!text) return unexpected(std::move(text).error());
      (key == "realtime" ? status.realtime : status.teacher_name) = std::move(*text);
    }
  }
  // Checked only after the loop, so a type error in any field is reported in place of the
  // missing-field error.
  if (!has_logged_in) return unexpected(std::string("missing field `loggedIn`"));
  return status;
}

// Elements are positional: flag, teacher name, realtime. Each element is read before the next
// length check, so [1] gives the boolean type error while [true] gives "invalid length 1, expected
// struct PortalStatus with 3 elements".
Expected<PortalStatus, std::string> read_portal_status_array(const nlohmann::json::array_t& elements) {
  PortalStatus status;
  if (elements.empty()) return unexpected(invalid_length(0, three_elements));
  auto flag = read_flag(elements[0]);
  if (!flag) return unexpected(std::move(flag).error());
  status.logged_in = *flag;
  if (elements.size() == 1) return unexpected(invalid_length(1, three_elements));
  auto name = read_optional_text(elements[1]);
  if (!name) return unexpected(std::move(name).error());
  status.teacher_name = std::move(*name);
  if (elements.size() == 2) return unexpected(invalid_length(2, three_elements));
  auto realtime = read_optional_text(elements[2]);
  if (!realtime) return unexpected(std::move(realtime).error());
  status.realtime = std::move(*realtime);
  // Extra elements are reported only after all three have read cleanly; four valid elements give
  // "invalid length 4, expected fewer elements in array".
  if (elements.size() > 3) return unexpected(invalid_length(elements.size(), "fewer elements in array"));
  return status;
}

Expected<PortalStatus, std::string> read_portal_status(const nlohmann::json& value) {
  // get_ref borrows the stored object or array, so the readers work on the value in place.
  if (value.is_object()) return read_portal_status_object(value.get_ref<const nlohmann::json::object_t&>());
  if (value.is_array()) return read_portal_status_array(value.get_ref<const nlohmann::json::array_t&>());
  return unexpected(invalid_type_error(value, "struct PortalStatus"));
}

// nullopt, "connected", and either "connecting" or "initialized" each give their own text; every
// other string, the empty one included, gives the fourth.
std::string connection_text(const std::optional<std::string>& realtime) {
  if (!realtime) return "연결 확인 중";
  if (*realtime == "connected") return "연결됨";
  if (*realtime == "connecting" || *realtime == "initialized") return "연결 중";
  return "연결 끊김";
}

// A signed-out status shows signed_out_text whatever its name and realtime hold; otherwise the
// name, or a default label when it is absent, then a comma, a space and the connection text.
std::string status_text(const PortalStatus& status) {
  if (!status.logged_in) return std::string(signed_out_text);
  return status.teacher_name.value_or("교사") + ", " + connection_text(status.realtime);
}

std::string tray_tooltip(std::string_view status) {
  return std::string(app_title) + "\n" + std::string(status);
}

// The caller learns nothing of whether the store took the state, because the result of manage is
// dropped.
void manage_tray_state(const AppControl& app, TrayState state) { (void)app.state().manage(std::move(state)); }

// Null when no TrayState has been managed; apply_portal_status relies on this to find a missing
// state.
const TrayState* tray_state(const AppControl& app) { return app.state().try_get<TrayState>(); }

void apply_portal_status(const AppControl& app, PortalStatus status) {
  const TrayState* state = tray_state(app);
  // Fails the application and returns before any text is computed or set.
  if (!state) {
    app.fail(runtime::core::StateStore::missing_message<TrayState>());
    return;
  }
  // Computed once so the status item and the tooltip show the same text.
  const std::string text = status_text(status);
  (void)state->status_item.set_text(text);
  auto tray = app.tray_by_id("main");
  // Without a tray icon with id "main", only the status item is updated.
  if (!tray) return;
  (void)tray->set_tooltip(tray_tooltip(text));
}

// Plain prefix tests: "/u/signin" also matches "/u/signinx", while "/auth" without its slash
// matches nothing.
bool is_sign_in_path(std::string_view path) {
  static constexpr std::array<std::string_view, 3> prefixes = {"/u/signin", "/u/connect", "/auth/"};
  for (std::string_view prefix : prefixes) {
    if (path.starts_with(prefix)) return true;
  }
  return false;
}

void on_portal_page_load(const runtime::core::WebView& webview, const runtime::url::Url& url,
                         runtime::core::PageLoadPhase) {
  // The load phase is ignored, so the reset runs on every call of the hook, whatever the phase.
  if (!is_sign_in_path(url.pathname())) return;
  // A default PortalStatus has logged_in false, so the tray shows signed_out_text.
  apply_portal_status(webview.app(), PortalStatus{});
}

}  // namespace shell
