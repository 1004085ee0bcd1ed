/*
 * Tests dispatch_page_call. It checks the call's bridge key against the run's key, then the
 * authority's denied and allowed grants for the page and window. It then routes
 * "plugin:<set>|<command>" calls to a registered set and bare names to the command hook, answering
 * or refusing through the call's responder. The Dispatch fixture registers recording sets for
 * window, files and the channel set, plus a hook for greet, farewell and other; all of them log
 * into handled_. Cases assert exact refusal texts, which handler ran with which grants, and what
 * reached the diagnostics stream.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/bridge/access_authority.h"
#include "runtime/bridge/access_grant.h"
#include "runtime/bridge/bridge_key.h"
#include "runtime/bridge/command_names.h"
#include "runtime/bridge/dispatch.h"
#include "tests/unit/bridge/recording.h"

namespace {

using namespace runtime::bridge;
using bridge_test::Handled;
using bridge_test::make_call;
using bridge_test::Outcome;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Calls carry this key by default; wrong-key diagnostics must never contain it.
constexpr std::string_view run_key = "Rk8.cQ@2x!zW0pLm#5vB";
constexpr const char* remote_page = "https://example.com/app";
// On the runtime's own host, so it counts as a local page.
constexpr const char* local_page = "http://vorn.localhost/index.html";

// Same allow/deny layout as in the grant tests, keyed through allow_identifier and
// deny_identifier.
PermissionLists fixture_lists() {
  PermissionLists lists;
  auto add = [&](std::string key, std::vector<std::string> commands) {
    PermissionList list;
    for (const auto& command : commands) {
      list.permissions.emplace(allow_identifier(command), allow_permission(command));
      list.permissions.emplace(deny_identifier(command), deny_permission(command));
    }
    lists.emplace(std::move(key), std::move(list));
  };
  add("__app-acl__", {"greet", "farewell"});
  add("core:window", {"show", "close"});
  add("files", {"read", "write"});
  return lists;
}

// "main" may greet, show windows and read files, locally and from example.com;
// reading files is denied again to local pages.
PermissionSet fixture_set(bool has_own_manifest) {
  PermissionLists lists = fixture_lists();
  AccessGrant grant{"fixture",
                    {"main"},
                    {},
                    true,
                    {"https://example.com/*"},
                    {"allow-greet", "core:window:allow-show", "files:allow-read", "core:window:allow-close"}};
  auto allowed = resolve_access_grant(grant, lists);
  EXPECT_TRUE(allowed) << allowed.error();
  // No origins and local pages only, so reading files is denied to local pages but stays allowed
  // from example.com.
  AccessGrant deny{"fixture-deny", {"main"}, {}, true, {}, {"files:deny-read"}};
  auto denied = resolve_access_grant(deny, lists);
  EXPECT_TRUE(denied) << denied.error();

  // Allowed grants come from one resolution and denied grants from the other.
  PermissionSet set;
  set.allowed_grants = std::move(allowed->allowed);
  set.denied_grants = std::move(denied->denied);
  // When false, local pages may call hook names without any grant; DispatchWithoutOwnList tests
  // that case.
  set.has_own_manifest = has_own_manifest;
  return set;
}

class Dispatch : public ::testing::Test {
 protected:
  // Members are built in declaration order. The sets and the hook hold a reference to handled_, so
  // every handler writes to the same log. The channel set is registered under channel_command_set
  // and knows only "fetch".
  explicit Dispatch(bool has_own_manifest = true)
      : authority_(fixture_lists(), fixture_set(has_own_manifest)),
        hook_(bridge_test::recording_hook({"greet", "farewell", "other"}, handled_)) {
    sets_.add(
        std::make_unique<bridge_test::RecordingSet>("window", std::vector<std::string>{"show"}, handled_));
    sets_.add(
        std::make_unique<bridge_test::RecordingSet>("files", std::vector<std::string>{"read"}, handled_));
    sets_.add(std::make_unique<bridge_test::RecordingSet>(std::string(channel_command_set),
                                                          std::vector<std::string>{"fetch"}, handled_));
  }

  // The window label is used as the webview label too.
  std::shared_ptr<Outcome> call(std::string command, std::string page = remote_page,
                                std::string window = "main", std::string key = std::string(run_key)) {
    auto outcome = std::make_shared<Outcome>();
    // The outcome is read straight after this returns, so these tests expect handlers to reply
    // before dispatch_page_call returns.
    dispatch_page_call(
        make_call(std::move(command), std::move(page), std::move(window), std::move(key), outcome),
        CallDispatch{run_key, authority_, sets_, hook_, diagnostics_});
    return outcome;
  }

  AccessAuthority authority_;
  CommandSetRegistry sets_;
  std::vector<Handled> handled_;
  CommandHook hook_;
  std::ostringstream diagnostics_;
};

// The same setup, but the permission set is marked as having no manifest of its own.
class DispatchWithoutOwnList : public Dispatch {
 protected:
  DispatchWithoutOwnList() : Dispatch(false) {}
};

// In order: window "other" and example.org match no grant; an unparsable page matches nothing;
// hide was never granted; set names are case-sensitive; an extra "|more" makes a key that was
// never granted; farewell exists but is not granted; a local "other" is refused because there is a
// manifest of its own.
TEST_F(Dispatch, RoutesAndRefusesWithTheExactTexts) {
  struct Case {
    const char* command;
    const char* page;
    const char* window;
    const char* refusal;  // empty: answered by a handler
  };
  const Case cases[] = {
      {"plugin:window|show", remote_page, "main", ""},
      {"plugin:window|show", local_page, "main", ""},
      {"greet", remote_page, "main", ""},
      {"plugin:window|show", remote_page, "other", "Command plugin:window|show not allowed by ACL"},
      {"plugin:window|show", "https://example.org/app", "main",
       "Command plugin:window|show not allowed by ACL"},
      {"plugin:window|show", "not a url", "main", "Command plugin:window|show not allowed by ACL"},
      {"plugin:window|hide", remote_page, "main", "Command plugin:window|hide not allowed by ACL"},
      {"plugin:Window|show", remote_page, "main", "Command plugin:Window|show not allowed by ACL"},
      {"plugin:window|show|more", remote_page, "main", "Command plugin:window|show|more not allowed by ACL"},
      {"farewell", remote_page, "main", "Command farewell not allowed by ACL"},
      {"other", local_page, "main", "Command other not allowed by ACL"},
      // Granted, but the set does not handle it.
      {"plugin:window|close", remote_page, "main", "Command close not found"},
      // Denied grants come first: reading is refused to local pages only.
      {"plugin:files|read", local_page, "main", "Command plugin:files|read not allowed by ACL"},
      {"plugin:files|read", remote_page, "main", ""},
  };
  for (const Case& c : cases) {
    handled_.clear();
    auto outcome = call(c.command, c.page, c.window);
    // An empty refusal text marks the cases that a handler must answer.
    if (*c.refusal) {
      EXPECT_TRUE(outcome->refused()) << c.command << " " << c.page;
      EXPECT_EQ(outcome->refusal(), c.refusal);
      EXPECT_THAT(handled_, IsEmpty()) << c.command;
    } else {
      EXPECT_TRUE(outcome->answered()) << c.command << " " << c.page << " " << outcome->refusal();
      EXPECT_EQ(handled_.size(), 1u) << c.command;
    }
  }
  // ACL refusals and missing commands write nothing to diagnostics.
  EXPECT_EQ(diagnostics_.str(), "");
}

// A handler receives only the grants that match the calling page: the remote call gets the origin
// grant and the local call the local one. The set sees only "show", which RecordingSet logs with
// its name in front.
TEST_F(Dispatch, HandlersReceiveTheMatchingGrants) {
  call("plugin:window|show");
  call("plugin:window|show", local_page);
  call("greet");
  ASSERT_EQ(handled_.size(), 3u);
  EXPECT_EQ(handled_[0].command, "window|show");
  EXPECT_THAT(handled_[0].grants, ElementsAre("https://example.com/* [main] []"));
  EXPECT_THAT(handled_[1].grants, ElementsAre("local [main] []"));
  EXPECT_EQ(handled_[2].command, "greet");
  EXPECT_THAT(handled_[2].grants, ElementsAre("https://example.com/* [main] []"));
}

// The ACL lets the key pass, so the failure comes from lookup. An unregistered set is refused as
// "plugin missing not found". A registered set that does not handle the command is refused as
// "Command write not found", naming only the command part.
TEST_F(Dispatch, UnknownSetsAndCommandsOfGrantedKeys) {
  // A grant for a set that is not registered.
  AccessGrant grant{"g", {"main"}, {}, true, {}, {"files:allow-write"}};
  PermissionLists lists = fixture_lists();
  auto resolved = resolve_access_grant(grant, lists);
  ASSERT_TRUE(resolved) << resolved.error();
  // Copying files|write's grants makes the unknown key pass the ACL.
  resolved->allowed.emplace("plugin:missing|thing", resolved->allowed.at("plugin:files|write"));
  PermissionSet set;
  set.allowed_grants = std::move(resolved->allowed);
  set.has_own_manifest = true;
  AccessAuthority authority(std::move(lists), std::move(set));

  auto outcome = std::make_shared<Outcome>();
  dispatch_page_call(make_call("plugin:missing|thing", local_page, "main", std::string(run_key), outcome),
                     CallDispatch{run_key, authority, sets_, hook_, diagnostics_});
  EXPECT_EQ(outcome->refusal(), "plugin missing not found");
  outcome = std::make_shared<Outcome>();
  dispatch_page_call(make_call("plugin:files|write", local_page, "main", std::string(run_key), outcome),
                     CallDispatch{run_key, authority, sets_, hook_, diagnostics_});
  EXPECT_EQ(outcome->refusal(), "Command write not found");
}

// The channel fetch command is answered for every page, even unparsable text, and every window,
// including an empty label, with no grants passed. Only the exact name gets through: a trailing
// space falls back to the ACL, and the message then shows two spaces.
TEST_F(Dispatch, ChannelFetchPassesWithoutAGrant) {
  for (const char* page : {remote_page, local_page, "https://elsewhere.test/", "not a url"}) {
    for (const char* window : {"main", "other", ""}) {
      handled_.clear();
      auto outcome = call(std::string(channel_fetch_command), page, window);
      EXPECT_TRUE(outcome->answered()) << page << " " << window << " " << outcome->refusal();
      ASSERT_EQ(handled_.size(), 1u);
      EXPECT_EQ(handled_[0].command, std::string(channel_command_set) + "|fetch");
      EXPECT_THAT(handled_[0].grants, IsEmpty());
    }
  }
  EXPECT_EQ(call(std::string(channel_fetch_command) + " ")->refusal(),
            "Command " + std::string(channel_fetch_command) + "  not allowed by ACL");
}

// A wrong key gets no reply at all and reaches no handler. It writes exactly one diagnostics line
// naming the key field. Case changes, truncation and a one-character difference all count as
// wrong. The received key appears in quotes unless it holds a newline or a quote.
TEST_F(Dispatch, WrongKeyGetsNoAnswerAndOneLine) {
  const std::string wrong_keys[] = {"", "Rk8.cQ@2x!zW0pLm#5vA", "rk8.cq@2x!zw0plm#5vb", "Rk8.cQ@2x",
                                    "a\nb\"c"};
  for (const std::string& key : wrong_keys) {
    diagnostics_.str("");
    handled_.clear();
    auto outcome = call("plugin:window|show", remote_page, "main", key);
    EXPECT_THAT(outcome->replies, IsEmpty()) << key;
    EXPECT_THAT(handled_, IsEmpty()) << key;
    std::string line = diagnostics_.str();
    ASSERT_FALSE(line.empty());
    // The only newline is the final one, so even the key holding a newline stays on one line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_THAT(line, HasSubstr("field \"" + std::string(bridge_key_field) + "\""));
    EXPECT_THAT(line, Not(HasSubstr(std::string(run_key))));
    if (key.find_first_of("\n\"") == std::string::npos) {
      EXPECT_THAT(line, HasSubstr('"' + key + '"'));
    }
  }
  // Afterwards a correct key is answered and writes nothing.
  diagnostics_.str("");
  EXPECT_TRUE(call("plugin:window|show")->answered());
  EXPECT_EQ(diagnostics_.str(), "");
}

// The run's key is also appended to the command name, so neither the received key nor the command
// may leak it into the line.
TEST_F(Dispatch, WrongKeyLineLeavesOutTheRunsKeyInsideTheReceivedOne) {
  const std::string key(run_key);
  const std::string wrong_keys[] = {key + " ", " " + key, key + key, "x" + key + "\n"};
  for (const std::string& wrong : wrong_keys) {
    diagnostics_.str("");
    auto outcome = call("plugin:window|show" + key, remote_page, "main", wrong);
    EXPECT_THAT(outcome->replies, IsEmpty());
    std::string line = diagnostics_.str();
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_THAT(line, Not(HasSubstr(key))) << line;
  }
  diagnostics_.str("");
  call("plugin:window|show", remote_page, "main", key + " ");
  // A key followed by a space is shown with the matching part replaced: "<this run's key> ".
  EXPECT_THAT(diagnostics_.str(), HasSubstr("holds \"<this run's key> \""));
}

// Without a manifest of its own, a local bare name reaches the hook with no grants, from any
// window. A name the hook does not know is "not found". Remote pages still need a grant, and so do
// set commands from local pages.
TEST_F(DispatchWithoutOwnList, LocalBareNamesPassWithoutAGrant) {
  auto outcome = call("other", local_page, "any-window");
  EXPECT_TRUE(outcome->answered()) << outcome->refusal();
  ASSERT_EQ(handled_.size(), 1u);
  EXPECT_THAT(handled_[0].grants, IsEmpty());
  EXPECT_EQ(call("unknown", local_page)->refusal(), "Command unknown not found");
  EXPECT_EQ(call("other", remote_page)->refusal(), "Command other not allowed by ACL");
  EXPECT_EQ(call("plugin:window|close", local_page, "other")->refusal(),
            "Command plugin:window|close not allowed by ACL");
}

// Only the exact prefix "plugin:" marks a set command. The set runs to the first "|" and may
// contain colons; the command runs to the next "|". Without a "|" the command is empty. Any other
// text is entirely the command.
TEST(CommandKey, Splits) {
  struct Case {
    const char* key;
    bool plugin;
    const char* set;
    const char* command;
  };
  const Case cases[] = {
      {"plugin:window|show", true, "window", "show"},
      {"plugin:window|show|extra", true, "window", "show"},
      {"plugin:window", true, "window", ""},
      {"plugin:|show", true, "", "show"},
      {"plugin:a:b|c", true, "a:b", "c"},
      {"report_portal_status", false, "", "report_portal_status"},
      {"Plugin:window|show", false, "", "Plugin:window|show"},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    CommandKey key = split_command_key(c.key);
    EXPECT_EQ(key.plugin, c.plugin) << c.key;
    EXPECT_EQ(key.set, c.set) << c.key;
    EXPECT_EQ(key.command, c.command) << c.key;
  }
}

}  // namespace
