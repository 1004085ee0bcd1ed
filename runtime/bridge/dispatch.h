// Deciding and routing one page call: the run's key, the permission check,
// then the command set or the application's command hook.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bridge/page_call.h"

namespace runtime::bridge {

class AccessAuthority;
struct CommandGrant;

// A named set of commands reached with "plugin:<name>|<command>".
class CommandSet {
 public:
  virtual ~CommandSet() = default;
  virtual std::string_view name() const = 0;
  // Handles the command, answering or refusing the call (now or later, from
  // any thread), and gives true; gives false, with the call untouched, when
  // the set has no such command.
  virtual bool handle(std::string_view command, PageCall& call, const std::vector<CommandGrant>& grants) = 0;
};

// A set that is registered under its name but handles no command, so that
// every call of it is refused with "Command <name> not found".
std::unique_ptr<CommandSet> make_command_set_without_commands(std::string name);

class CommandSetRegistry {
 public:
  void add(std::unique_ptr<CommandSet> set);
  CommandSet* find(std::string_view name) const;

 private:
  std::vector<std::unique_ptr<CommandSet>> sets_;
};

// The application's handler of bare command names. Gives true when it has
// answered or refused the call; false, with the call untouched, otherwise.
using CommandHook = std::function<bool(PageCall&, const std::vector<CommandGrant>&)>;

struct CallDispatch {
  std::string_view run_key;  // this run's bridge key
  AccessAuthority& authority;
  const CommandSetRegistry& sets;
  const CommandHook& command_hook;
  std::ostream& diagnostics;  // standard error in the program
  // Names of the runtime's registered custom protocols; their
  // http(s)://<name>.localhost pages are local, like the runtime's own host.
  std::span<const std::string_view> custom_protocols = {};
};

// A command key split for routing: "plugin:<set>|<command>[|...]", or a bare
// application command name.
struct CommandKey {
  bool plugin = false;
  std::string_view set;      // text between "plugin:" and the first "|"
  std::string_view command;  // text between the first and second "|", or the bare name
};

CommandKey split_command_key(std::string_view key);

// In this order: a call with another key than this run's is dropped unanswered
// (one line on `diagnostics`, naming the key received); the permission check runs
// under the authority's lock; a call without a matching grant is refused with
// "Command <key> not allowed by ACL" (except the channel fetch command, and bare
// names from local pages when the application has no permission list of its
// own); "plugin:" keys go to their command set ("plugin <set> not found",
// "Command <command> not found"), other names to the command hook
// ("Command <name> not found").
void dispatch_page_call(PageCall call, const CallDispatch& dispatch);

}  // namespace runtime::bridge
