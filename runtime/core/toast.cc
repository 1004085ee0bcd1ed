/*
 * Builds toast documents and shows them through the platform's toast backend. Toast collects the
 * title, body, duration and activation handler through chained setters. show() turns them into a
 * document with toast_document, which escapes text with escape_xml, and passes it to the backend.
 * ToastError::text formats a failure for display, trimming the description with trim_end.
 */
#include "runtime/core/toast.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "runtime/bridge/dispatch.h"
#include "runtime/core/app_state.h"

namespace runtime::core {

namespace {

// Escapes each of the five XML special characters; other bytes, including non-ASCII ones, pass
// through unchanged, so a<b becomes a&lt;b.
std::string escape_xml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Only the end is trimmed; leading whitespace stays.
std::string trim_end(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n' || text.back() == '\v' || text.back() == '\f')) {
    text.pop_back();
  }
  return text;
}

// The HRESULT reported when the platform has no toast system.
constexpr std::int32_t e_fail = static_cast<std::int32_t>(0x80004005u);

}  // namespace

std::string ToastError::text() const {
  std::array<char, 16> hex{};
  // Casting through uint32_t prints a negative HRESULT in its eight-digit two's-complement form:
  // -1 becomes 0xFFFFFFFF, which fits the 16-byte buffer together with the NUL.
  std::snprintf(hex.data(), hex.size(), "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(hresult)));
  const std::string description_text = trim_end(description);
  // A description of "Failed.\r\n" with hresult -1 gives "Failed. (0xFFFFFFFF)".
  if (description_text.empty()) return hex.data();
  return description_text + " (" + hex.data() + ")";
}

// The default offers no commands; NotificationFacility then registers an empty "notification" set.
std::unique_ptr<bridge::CommandSet> ToastSystem::notification_commands(const AppControl&) { return nullptr; }

std::string toast_document(std::string_view title, const std::optional<std::string>& body,
                           ToastDuration duration, std::uint32_t os_major_version) {
  const char* duration_text = duration == ToastDuration::short_duration ? "short" : "long";
  // Version 6 selects ToastText04, and version 10 selects ToastGeneric.
  const char* template_name = os_major_version <= 6 ? "ToastText04" : "ToastGeneric";
  std::string texts = "<text id=\"1\">" + escape_xml(title) + "</text>";
  // Without a body, the document carries only the title's text element.
  if (body) texts += "<text id=\"2\">" + escape_xml(*body) + "</text>";
  const std::string pad16(16, ' ');
  const std::string pad20(20, ' ');
  const std::string pad24(24, ' ');
  std::string doc;
  doc += std::string("<toast duration=\"") + duration_text + "\" >\n";
  doc += pad16 + "<visual>\n";
  doc += pad20 + "<binding template=\"" + template_name + "\">\n";
  doc += pad24 + "\n";
  doc += pad24 + texts + "\n";
  doc += pad24 + "\n";
  doc += pad20 + "</binding>\n";
  doc += pad16 + "</visual>\n";
  doc += pad16 + "\n";
  doc += pad16 + "\n";
  doc += std::string(12, ' ') + "</toast>";
  return doc;
}

Toast::Toast(std::string app_id) : app_id_(std::move(app_id)) {}

Toast& Toast::title(std::string text) {
  title_ = std::move(text);
  return *this;
}

Toast& Toast::body(std::string text) {
  body_ = std::move(text);
  return *this;
}

Toast& Toast::duration(ToastDuration duration) {
  duration_ = duration;
  return *this;
}

Toast& Toast::on_activated(ToastActivationHandler handler) {
  on_activated_ = std::move(handler);
  return *this;
}

Expected<void, ToastError> Toast::show(const AppControl& app) const {
  auto* toasts = app.internals().platform().toasts.get();
  if (!toasts) return unexpected(ToastError{e_fail, "no toast-notification facility"});
  const std::string document = toast_document(title_, body_, duration_, toasts->os_major_version());
  auto shown = toasts->show(document, app_id_, on_activated_);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return shown;
}

}  // namespace runtime::core
