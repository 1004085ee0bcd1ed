#include "runtime/bridge/dispatch.h"

#include <utility>

namespace runtime::bridge {

void CommandSetRegistry::add(std::unique_ptr<CommandSet> set) { sets_.push_back(std::move(set)); }

CommandSet* CommandSetRegistry::find(std::string_view name) const {
  for (const auto& set : sets_) {
    if (set->name() == name) return set.get();
  }
  return nullptr;
}

void dispatch_page_call(PageCall call, const CallDispatch& dispatch) {
  // Placeholder until the permission check lands.
  (void)dispatch;
  call.responder.release();
}

}  // namespace runtime::bridge
