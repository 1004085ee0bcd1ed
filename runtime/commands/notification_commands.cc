/*
 * A command set named "notification": permission queries answer as granted at once, and notify or
 * show read a title and an optional body from the call's JSON arguments and show a toast under the
 * application identifier. Argument errors and toast failures become refusals carrying their text.
 */
#include <optional>
#include <string>
#include <utility>

#include "runtime/commands/command_sets.h"
#include "runtime/core/toast.h"
#include "runtime/json/json.h"

namespace runtime::commands {

namespace {

using nlohmann::json;

struct NotificationText {
  std::string title;
  std::optional<std::string> body;
};

std::string invalid_args(std::string_view command, std::string_view reason) {
  return "invalid args `options` for command `" + std::string(command) + "`: " + std::string(reason);
}

// Title and body from "options", or from the arguments themselves.
Expected<NotificationText, std::string> read_notification(std::string_view command,
                                                          const bridge::CallArgs& args) {
  // A raw byte payload cannot carry options and is refused.
  const auto* value = std::get_if<json>(&args);
  if (!value) {
    return unexpected(invalid_args(command, "command " + std::string(command) +
                                                " expected a value for key options but the IPC call used a "
                                                "bytes payload"));
  }
  // With {"options": {"title": "Hi"}} options is the inner object; with {"title": "Hi"}, or any
  // object without "options", it is the arguments themselves.
  const json* options = value;
  if (value->is_object()) {
    if (auto it = value->find("options"); it != value->end()) options = &*it;
  }
  // A non-object "options", or non-object arguments such as an array, is refused.
  if (!options->is_object()) {
    return unexpected(invalid_args(
        command, "invalid type: " + runtime::json::describe_value(*options) + ", expected a map"));
  }
  NotificationText text;
  for (const char* key : {"title", "body"}) {
    auto it = options->find(key);
    // Missing or null fields are skipped, so a call without a title leaves it empty.
    if (it == options->end() || it->is_null()) continue;
    const auto* given = it->get_ptr<const std::string*>();
    if (given == nullptr) {
      return unexpected(invalid_args(
          command, "invalid type: " + runtime::json::describe_value(*it) + ", expected a string"));
    }
    if (std::string_view(key) == "title") {
      text.title = *given;
    } else {
      text.body = *given;
    }
  }
  return text;
}

class NotificationCommands : public bridge::CommandSet {
 public:
  explicit NotificationCommands(core::AppControl app) : app_(std::move(app)) {}

  std::string_view name() const override { return "notification"; }

  bool handle(std::string_view command, bridge::PageCall& call,
              const std::vector<bridge::CommandGrant>&) override {
    auto& responder = call.responder;
    if (command == "is_permission_granted") {
      // No permission is actually asked; every query reports granted.
      responder.answer(true);
    } else if (command == "request_permission" || command == "permission_state") {
      responder.answer("granted");
    } else if (command == "check_permissions") {
      responder.answer(json{{"display", "granted"}});
    } else if (command == "notify" || command == "show") {
      notify(command, call);
    } else {
      // Unknown names return false with the responder untouched, for the dispatcher's not-found
      // refusal.
      return false;
    }
    return true;
  }

 private:
  void notify(std::string_view command, bridge::PageCall& call) {
    auto text = read_notification(command, call.args);
    if (!text) {
      call.responder.refuse(std::move(text).error());
      return;
    }
    core::Toast toast(app_.context().config.app_identifier);
    toast.title(std::move(text->title));
    // The toast gets a body only when one was given.
    if (text->body) toast.body(std::move(*text->body));
    // Success answers null; a failure refuses with the error's text.
    if (auto shown = toast.show(app_); shown) {
      call.responder.answer(nullptr);
    } else {
      call.responder.refuse(shown.error().text());
    }
  }

  core::AppControl app_;
};

}  // namespace

std::unique_ptr<bridge::CommandSet> make_notification_commands(core::AppControl app) {
  return std::make_unique<NotificationCommands>(std::move(app));
}

}  // namespace runtime::commands
