// The shell's two commands over the script bridge: handle_shell_command (the
// command hook), the argument reader with its error texts,
// report_portal_status and show_portal_notification; the toast's application
// id; and the toast activation handler.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/bridge/page_call.h"
#include "runtime/core/app_control.h"
#include "runtime/core/os_error.h"
#include "runtime/support/expected.h"
#include "src/portal_status.h"

namespace shell {

inline constexpr std::string_view dev_toast_app_id =
    "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\WindowsPowerShell\\v1.0\\powershell.exe";

// Gives true when it answered or refused the call; false, with the call
// untouched for the dispatcher to refuse, for any other command name.
bool handle_shell_command(runtime::bridge::PageCall& call, const runtime::core::AppControl& app);

// Reads argument `key` of command `command` as T: PortalStatus, std::string
// (required text) or std::optional<std::string> (optional text; absent or null
// is none). The error is the full refusal text
// "invalid args `<key>` for command `<command>`: <reason>".
template <class T>
runtime::Expected<T, std::string> read_call_argument(const runtime::bridge::PageCall& call,
                                                     std::string_view command, std::string_view key);

void report_portal_status(const runtime::core::AppControl& app, PortalStatus status);

// Shows a toast; the error is the refusal text ("Windows API error: ...").
runtime::Expected<void, std::string> show_portal_notification(const runtime::core::AppControl& app,
                                                              std::string title,
                                                              std::optional<std::string> body);

// The toast's application id for an executable path: dev_toast_app_id when the
// executable's folder ends in "\target\debug" or "\target\release", otherwise
// `app_identifier`. Both "/" and "\" separate the path's components.
std::string toast_app_id(const runtime::Expected<std::string, runtime::core::OsError>& exe_path,
                         std::string_view app_identifier);
std::string notification_app_id(const runtime::core::AppControl& app);

// The activation handler of every toast: shows window "main".
void on_toast_activated(const runtime::core::AppControl& app, const std::optional<std::string>& arguments);

}  // namespace shell
