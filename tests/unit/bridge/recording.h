// Test helpers: page calls whose replies are recorded, command sets and a command
// hook that record what reaches them, and a short text form of command grants.
#pragma once

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bridge/access_authority.h"
#include "runtime/bridge/dispatch.h"
#include "runtime/bridge/page_call.h"

namespace bridge_test {

using runtime::bridge::CommandGrant;
using runtime::bridge::PageCall;
using runtime::bridge::Reply;

// What happened to one call's responder.
struct Outcome {
  std::vector<Reply> replies;
  bool refused() const { return replies.size() == 1 && replies[0].kind == Reply::Kind::refusal; }
  bool answered() const { return replies.size() == 1 && replies[0].kind == Reply::Kind::answer; }
  std::string refusal() const { return refused() ? replies[0].value.get<std::string>() : std::string(); }
};

inline PageCall make_call(std::string command, std::string page_url, std::string window_label,
                          std::string bridge_key, const std::shared_ptr<Outcome>& outcome) {
  PageCall call;
  call.command = std::move(command);
  call.page_url = std::move(page_url);
  call.window_label = window_label;
  call.webview_label = std::move(window_label);
  call.bridge_key = std::move(bridge_key);
  call.responder =
      runtime::bridge::Responder([outcome](Reply reply) { outcome->replies.push_back(std::move(reply)); });
  return call;
}

// "local [main] []" or "<origin pattern> [main] []".
inline std::string describe(const CommandGrant& grant) {
  std::ostringstream out;
  out << (grant.origin() ? grant.origin()->text : std::string("local")) << " [";
  for (std::size_t i = 0; i < grant.window_patterns.size(); ++i) {
    out << (i ? " " : "") << grant.window_patterns[i].text();
  }
  out << "] [";
  for (std::size_t i = 0; i < grant.webview_patterns.size(); ++i) {
    out << (i ? " " : "") << grant.webview_patterns[i].text();
  }
  out << "]";
  if (grant.scope_number) out << " scope " << *grant.scope_number;
  return out.str();
}

inline std::vector<std::string> describe(const std::vector<CommandGrant>& grants) {
  std::vector<std::string> texts;
  for (const CommandGrant& grant : grants) texts.push_back(describe(grant));
  return texts;
}

// What reached a handler: the command (for a set) or the name (for the hook),
// and the grants it was given.
struct Handled {
  std::string command;
  std::vector<std::string> grants;
};

// A command set that answers null to the commands it knows and records them.
class RecordingSet : public runtime::bridge::CommandSet {
 public:
  RecordingSet(std::string name, std::vector<std::string> commands, std::vector<Handled>& log)
      : name_(std::move(name)), commands_(std::move(commands)), log_(log) {}

  std::string_view name() const override { return name_; }
  bool handle(std::string_view command, PageCall& call, const std::vector<CommandGrant>& grants) override {
    for (const std::string& known : commands_) {
      if (known == command) {
        log_.push_back({name_ + "|" + std::string(command), describe(grants)});
        call.responder.answer(nullptr);
        return true;
      }
    }
    return false;
  }

 private:
  std::string name_;
  std::vector<std::string> commands_;
  std::vector<Handled>& log_;
};

// A command hook that answers null to the names it knows and records them.
inline runtime::bridge::CommandHook recording_hook(std::vector<std::string> names,
                                                   std::vector<Handled>& log) {
  return [names = std::move(names), &log](PageCall& call, const std::vector<CommandGrant>& grants) {
    for (const std::string& name : names) {
      if (name == call.command) {
        log.push_back({call.command, describe(grants)});
        call.responder.answer(nullptr);
        return true;
      }
    }
    return false;
  };
}

}  // namespace bridge_test
