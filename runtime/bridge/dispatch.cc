/*
 * Checks and routes one page call: the sent bridge key is compared with the run's key, the origin
 * is classified, the access authority is asked for matching grants under its lock, and the call
 * goes to a named command set or to the application's command hook. Every path hands the call to a
 * handler or refuses it, except a wrong key. Handlers receive the grants that matched, or an empty
 * list when the call passed without one.
 */
#include "runtime/bridge/dispatch.h"

#include <optional>
#include <ostream>
#include <utility>

#include "runtime/bridge/access_authority.h"
#include "runtime/bridge/bridge_key.h"
#include "runtime/bridge/call_origin.h"
#include "runtime/bridge/command_names.h"

namespace runtime::bridge {

namespace {

// Received text on one line: bytes outside printable ASCII, quotes and
// backslashes are escaped, and this run's key, wherever it occurs (a key sent
// with something before or after it), is left out.
std::string printable(std::string_view text, std::string_view run_key) {
  constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Redaction is checked at each position before escaping; when run_key is empty nothing is
    // redacted.
    if (!run_key.empty() && text.substr(i).starts_with(run_key)) {
      out.append("<this run's key>");
      // Skips the rest of the key, since the loop's ++i moves past its last byte: with a two-byte
      // key found at i = 3, i becomes 4 and the next byte read is at 5.
      i += run_key.size() - 1;
      continue;
    }
    char c = text[i];
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      out.push_back(c);
    } else {
      out.append("\\x").push_back(hex[byte >> 4]);
      out.push_back(hex[byte & 0xf]);
    }
  }
  return out;
}

}  // namespace

namespace {

class CommandSetWithoutCommands : public CommandSet {
 public:
  explicit CommandSetWithoutCommands(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  bool handle(std::string_view, PageCall&, const std::vector<CommandGrant>&) override { return false; }

 private:
  std::string name_;
};

}  // namespace

std::unique_ptr<CommandSet> make_command_set_without_commands(std::string name) {
  return std::make_unique<CommandSetWithoutCommands>(std::move(name));
}

void CommandSetRegistry::add(std::unique_ptr<CommandSet> set) { sets_.push_back(std::move(set)); }

CommandSet* CommandSetRegistry::find(std::string_view name) const {
  for (const auto& set : sets_) {
    if (set->name() == name) return set.get();
  }
  return nullptr;
}

// Examples: "plugin:window|show" gives {true, "window", "show"}; "plugin:a|b|c" gives {true, "a",
// "b"}; "plugin:window" gives an empty command; "greet" gives {false, "", "greet"}. The views
// point into key, which must outlive the result.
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
  // 1. The run's key, before anything else.
  if (call.bridge_key != dispatch.run_key) {
    dispatch.diagnostics << "bridge: call of `" << printable(call.command, dispatch.run_key)
                         << "` dropped: its field \"" << bridge_key_field << "\" holds \""
                         << printable(call.bridge_key, dispatch.run_key)
                         << "\", which is not this run's key\n";
    // Released rather than refused, so nothing at all reaches a page that lacks the key, and its
    // call stays pending.
    call.responder.release();
    return;
  }

  // 2. Where the call comes from.
  CallOrigin origin = classify_call_origin(call.page_url, dispatch.custom_protocols);

  // 3. The check, under the authority's lock and nothing else.
  std::optional<std::vector<CommandGrant>> grants;
  bool has_own_manifest = false;
  {
    // Both reads happen under one lock so the grants and the manifest flag come from the same
    // state; the handlers below run with the lock released.
    auto lock = dispatch.authority.lock();
    grants =
        dispatch.authority.check_call_permission(call.command, call.window_label, call.webview_label, origin);
    has_own_manifest = dispatch.authority.has_own_manifest();
  }

  // 4. What the key names.
  CommandKey key = split_command_key(call.command);

  // 5. The decision.
  bool allowed = call.command == channel_fetch_command || grants.has_value() ||
                 (!key.plugin && origin.is_local() && !has_own_manifest);
  if (!allowed) {
    call.responder.refuse("Command " + call.command + " not allowed by ACL");
    return;
  }
  const std::vector<CommandGrant> no_grants;
  // Points at the empty vector when the call was allowed without grants; both live until the
  // function returns.
  const std::vector<CommandGrant>& passed = grants ? *grants : no_grants;

  // 6. Command sets.
  if (key.plugin) {
    CommandSet* set = dispatch.sets.find(key.set);
    if (!set) {
      call.responder.refuse("plugin " + std::string(key.set) + " not found");
      return;
    }
    std::string command(key.command);
    // A false result leaves the responder pending, so this refusal still reaches the page.
    if (!set->handle(command, call, passed)) call.responder.refuse("Command " + command + " not found");
    return;
  }

  // 7. The application's own commands.
  if (!dispatch.command_hook || !dispatch.command_hook(call, passed)) {
    call.responder.refuse("Command " + call.command + " not found");
  }
}

}  // namespace runtime::bridge
