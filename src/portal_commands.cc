/*
 * Serves the shell's two bridge commands. handle_shell_command matches the command name and reads
 * arguments through the read_call_argument specialisations. It then answers null, or refuses with
 * the reader's or the toast's error text; unknown names are left for the dispatcher. Argument
 * reading first requires a JSON payload, then treats a non-object payload or a missing key as
 * absent. Notifications build a toast whose application id depends on where the executable lives,
 * and activating it shows window "main".
 */
#include "src/portal_commands.h"

#include <utility>
#include <variant>

#include "runtime/core/toast.h"
#include "src/main_window.h"

namespace shell {

using runtime::Expected;
using runtime::unexpected;
using runtime::core::AppControl;

namespace {

constexpr std::string_view report_command = "report_portal_status";
constexpr std::string_view notify_command = "show_portal_notification";

// Example: key "title", command "show_portal_notification" and reason "x" give "invalid args
// `title` for command `show_portal_notification`: x".
std::string args_error(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

// The value of `key`, none when the key is absent or the arguments are no
// object, or the bytes-payload error.
Expected<const nlohmann::json*, std::string> find_argument(const runtime::bridge::PageCall& call,
                                                           std::string_view command, std::string_view key) {
  const auto* json = std::get_if<nlohmann::json>(&call.args);
  // A bytes payload is the only case reported as an error here; it fails every argument of every
  // command.
  if (!json) {
    return unexpected(args_error(key, command,
                                 "command " + std::string(command) + " expected a value for key " +
                                     std::string(key) + " but the IPC call used a bytes payload"));
  }
  // A non-object payload, such as an array, reads as though every key were absent.
  if (!json->is_object()) return static_cast<const nlohmann::json*>(nullptr);
  auto it = json->find(key);
  if (it == json->end()) return static_cast<const nlohmann::json*>(nullptr);
  return &*it;
}

std::string missing_key(std::string_view command, std::string_view key) {
  return args_error(key, command,
                    "command " + std::string(command) + " missing required key " + std::string(key));
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

template <>
Expected<PortalStatus, std::string> read_call_argument<PortalStatus>(const runtime::bridge::PageCall& call,
                                                                     std::string_view command,
                                                                     std::string_view key) {
  auto found = find_argument(call, command, key);
  if (!found) return unexpected(std::move(found).error());
  if (!*found) return unexpected(missing_key(command, key));
  auto status = read_portal_status(**found);
  // A parse failure keeps read_portal_status's reason as the tail of the refusal text.
  if (!status) return unexpected(args_error(key, command, status.error()));
  return std::move(*status);
}

template <>
Expected<std::string, std::string> read_call_argument<std::string>(const runtime::bridge::PageCall& call,
                                                                   std::string_view command,
                                                                   std::string_view key) {
  auto found = find_argument(call, command, key);
  if (!found) return unexpected(std::move(found).error());
  if (!*found) return unexpected(missing_key(command, key));
  const nlohmann::json& value = **found;
  // A present value of any other JSON type, null included, is refused.
  if (!value.is_string()) return unexpected(args_error(key, command, invalid_type_error(value, "a string")));
  return value.get<std::string>();
}

template <>
Expected<std::optional<std::string>, std::string> read_call_argument<std::optional<std::string>>(
    const runtime::bridge::PageCall& call, std::string_view command, std::string_view key) {
  auto found = find_argument(call, command, key);
  if (!found) return unexpected(std::move(found).error());
  // Absent and null both give none; only a present non-null, non-string value is refused.
  if (!*found || (*found)->is_null()) return std::optional<std::string>();
  const nlohmann::json& value = **found;
  if (!value.is_string()) return unexpected(args_error(key, command, invalid_type_error(value, "a string")));
  return std::optional<std::string>(value.get<std::string>());
}

bool handle_shell_command(runtime::bridge::PageCall& call, const AppControl& app) {
  if (call.command == report_command) {
    auto status = read_call_argument<PortalStatus>(call, report_command, "status");
    if (!status) {
      call.responder.refuse(std::move(status).error());
      return true;
    }
    // Parsing happens before reporting, so a bad status changes nothing.
    report_portal_status(app, std::move(*status));
    call.responder.answer(nullptr);
    return true;
  }
  if (call.command == notify_command) {
    // Title is read before body, so a call that is wrong in both is refused for the title.
    auto title = read_call_argument<std::string>(call, notify_command, "title");
    if (!title) {
      call.responder.refuse(std::move(title).error());
      return true;
    }
    auto body = read_call_argument<std::optional<std::string>>(call, notify_command, "body");
    if (!body) {
      call.responder.refuse(std::move(body).error());
      return true;
    }
    auto shown = show_portal_notification(app, std::move(*title), std::move(*body));
    if (shown) {
      call.responder.answer(nullptr);
    } else {
      call.responder.refuse(std::move(shown).error());
    }
    return true;
  }
  // Untouched: the dispatcher refuses it with "Command <name> not found".
  return false;
}

void report_portal_status(const AppControl& app, PortalStatus status) {
  apply_portal_status(app, std::move(status));
}

Expected<void, std::string> show_portal_notification(const AppControl& app, std::string title,
                                                     std::optional<std::string> body) {
  runtime::core::Toast toast(notification_app_id(app));
  toast.title(std::move(title));
  toast.duration(runtime::core::ToastDuration::short_duration);
  // The handler captures app by value, so it does not depend on this call's reference after
  // return.
  toast.on_activated([app](std::optional<std::string> arguments) { on_toast_activated(app, arguments); });
  if (body) toast.body(std::move(*body));
  auto shown = toast.show(app);
  // Only the OsError's text reaches the refusal, after a fixed prefix.
  if (!shown) return unexpected("Windows API error: " + shown.error().text());
  return {};
}

// Example: C:\x\target\debug\app.exe loses app.exe, leaving C:\x\target\debug, which ends in the
// debug suffix and gives dev_toast_app_id.
std::string toast_app_id(const Expected<std::string, runtime::core::OsError>& exe_path,
                         std::string_view app_identifier) {
  if (!exe_path) return std::string(app_identifier);
  std::string_view path = *exe_path;
  // The folder: the path without its last component.
  std::size_t end = path.size();
  while (end > 0 && is_separator(path[end - 1])) --end;
  while (end > 0 && !is_separator(path[end - 1])) --end;
  // A path with no separator, like "app.exe", has no folder and gives app_identifier.
  if (end == 0) return std::string(app_identifier);
  while (end > 1 && is_separator(path[end - 1])) --end;
  // The trimming loop stops at end 1, so "/app" keeps folder "/" rather than an empty one.
  const std::string_view folder = path.substr(0, end);
  // Only backslash suffixes match, so a folder written as "target/debug" gives app_identifier.
  if (folder.ends_with("\\target\\debug") || folder.ends_with("\\target\\release")) {
    return std::string(dev_toast_app_id);
  }
  return std::string(app_identifier);
}

std::string notification_app_id(const AppControl& app) {
  // A failed current_exe query falls back to the configured identifier.
  return toast_app_id(app.current_exe(), app.context().config.app_identifier);
}

// The activation arguments are ignored; every activation just shows window "main".
void on_toast_activated(const AppControl& app, const std::optional<std::string>& arguments) {
  (void)arguments;
  show_main_window(app);
}

}  // namespace shell
