#include "runtime/bridge/dispatch.h"

#include <optional>
#include <ostream>
#include <utility>

#include "runtime/bridge/access_authority.h"
#include "runtime/bridge/bridge_key.h"
#include "runtime/bridge/call_origin.h"
#include "runtime/bridge/command_names.h"

namespace runtime::bridge {

void CommandSetRegistry::add(std::unique_ptr<CommandSet> set) { sets_.push_back(std::move(set)); }

CommandSet* CommandSetRegistry::find(std::string_view name) const {
  for (const auto& set : sets_) {
    if (set->name() == name) return set.get();
  }
  return nullptr;
}

CommandKey split_command_key(std::string_view key) {
  constexpr std::string_view prefix = "plugin:";
  if (!key.starts_with(prefix)) return {false, {}, key};
  std::string_view rest = key.substr(prefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos) return {true, rest, {}};
  std::string_view command = rest.substr(bar + 1);
  return {true, rest.substr(0, bar), command.substr(0, command.find('|'))};
}

void dispatch_page_call(PageCall call, const CallDispatch& dispatch) {
  // Placeholder until the URL layer lands.
  (void)dispatch;
  call.responder.release();
}

}  // namespace runtime::bridge
