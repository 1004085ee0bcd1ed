/*
 * Turns an access grant into per-command grant lists in two passes. An Expander first walks every
 * permission reference depth-first through groups and default groups, recording each permission
 * reached in order and rejecting unknown names and group cycles. Only then are the allowed and
 * denied commands of those permissions turned into CommandGrant runs. Window and web view patterns
 * are compiled per grant, while origin patterns go through one OriginPatternCompiler shared by the
 * whole resolution. Any failure ends the resolution with a message naming the capability.
 */
#include "runtime/bridge/access_grant.h"

#include <algorithm>
#include <utility>

namespace runtime::bridge {

namespace {

// A permission reached during expansion, with the list it was found in.
struct Reached {
  std::string_view list_key;
  const Permission* permission;
};

// A group currently being expanded, identified by its list and identifier.
struct GroupOnStack {
  std::string_view list_key;
  std::string_view identifier;
  friend bool operator==(const GroupOnStack&, const GroupOnStack&) = default;
};

class Expander {
 public:
  explicit Expander(const PermissionLists& lists) : lists_(lists) {}

  Expected<void, std::string> expand(std::string_view list_key, std::string_view identifier) {
    const PermissionList* list = find_list(lists_, list_key);
    if (!list) return unexpected("unknown permission list `" + std::string(list_key) + "`");

    const PermissionGroup* group = nullptr;
    // "default" is checked before any permission or group name, so it always means the list's
    // default group. After that, a permission wins over a group with the same name.
    if (identifier == "default") {
      if (!list->default_group) {
        return unexpected("permission list `" + std::string(list_key) + "` has no default group");
      }
      group = &*list->default_group;
    } else if (const Permission* permission = list->find_permission(identifier)) {
      // A permission is a leaf: it is recorded and expansion stops there. A permission reached
      // twice is recorded twice.
      reached_.push_back({list_key, permission});
      return {};
    } else if (auto it = list->groups.find(identifier); it != list->groups.end()) {
      group = &it->second;
    } else {
      return unexpected("unknown permission `" + std::string(identifier) + "` in list `" +
                        std::string(list_key) + "`");
    }

    GroupOnStack entry{list_key, identifier};
    // Only groups on the current path count. A group used by two sibling groups is expanded twice
    // without error, but A containing B containing A fails.
    if (std::find(stack_.begin(), stack_.end(), entry) != stack_.end()) {
      return unexpected("permission group `" + std::string(list_key) + ":" + std::string(identifier) +
                        "` contains itself");
    }
    stack_.push_back(entry);
    for (const std::string& member : group->members) {
      PermissionRef ref = parse_permission_ref(member);
      // An unqualified member stays in the enclosing group's list, not the application's own:
      // inside list net, the member fetch means net:fetch.
      auto expanded = expand(ref.qualified ? ref.list_key : list_key, ref.identifier);
      if (!expanded) return expanded;
    }
    stack_.pop_back();
    return {};
  }

  const std::vector<Reached>& reached() const { return reached_; }

 private:
  const PermissionLists& lists_;
  std::vector<GroupOnStack> stack_;
  std::vector<Reached> reached_;
};

// Stops at the first pattern that fails to compile and returns its error.
Expected<std::vector<LabelPattern>, std::string> compile_labels(const std::vector<std::string>& texts) {
  std::vector<LabelPattern> patterns;
  patterns.reserve(texts.size());
  for (const std::string& text : texts) {
    auto pattern = compile_label_pattern(text);
    if (!pattern) return unexpected(std::move(pattern).error());
    patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

Expected<CommandGrant, std::string> make_grant(const AccessGrant& grant, CallContext context) {
  auto windows = compile_labels(grant.window_patterns);
  if (!windows) return unexpected(std::move(windows).error());
  auto webviews = compile_labels(grant.webview_patterns);
  if (!webviews) return unexpected(std::move(webviews).error());
  return CommandGrant{std::move(context), std::move(*windows), std::move(*webviews), std::nullopt};
}

// Appends one run of grants for one command: local first, then each origin pattern.
Expected<void, std::string> append_run(const AccessGrant& grant, OriginPatternCompiler& origins,
                                       std::vector<CommandGrant>& grants) {
  // Reserves room for the local grant and one grant per origin pattern before appending the run.
  grants.reserve(grants.size() + (grant.local_pages ? 1 : 0) + grant.origin_patterns.size());
  if (grant.local_pages) {
    auto local = make_grant(grant, LocalPages{});
    if (!local) return unexpected(std::move(local).error());
    grants.push_back(std::move(*local));
  }
  // If a pattern fails here, the grants already appended stay in the map, but the caller then
  // discards the whole result.
  for (const std::string& text : grant.origin_patterns) {
    auto origin = origins.compile(text);
    if (!origin) return unexpected(std::move(origin).error());
    auto remote = make_grant(grant, std::move(*origin));
    if (!remote) return unexpected(std::move(remote).error());
    grants.push_back(std::move(*remote));
  }
  return {};
}

Expected<void, std::string> add_commands(const AccessGrant& grant, OriginPatternCompiler& origins,
                                         std::string_view list_key, const std::vector<std::string>& commands,
                                         GrantMap& into) {
  // A grant for no page at all grants nothing.
  if (!grant.local_pages && grant.origin_patterns.empty()) return {};
  // Each command is keyed by its list key and name. When a key already exists from another
  // permission, the new run is appended after the earlier ones.
  for (const std::string& command : commands) {
    std::string key = command_key(list_key, command);
    auto it = into.find(key);
    if (it == into.end()) it = into.emplace(std::move(key), std::vector<CommandGrant>{}).first;
    auto appended = append_run(grant, origins, it->second);
    if (!appended) return appended;
  }
  return {};
}

}  // namespace

PermissionRef parse_permission_ref(std::string_view reference) {
  // Splits at the last colon, so "a:b:c" gives list "a:b" and identifier "c", while a bare name
  // goes to app_acl_key. The views point into reference, so it must outlive the result.
  auto colon = reference.rfind(':');
  if (colon == std::string_view::npos) return {app_acl_key, reference, false};
  return {reference.substr(0, colon), reference.substr(colon + 1), true};
}

Expected<ResolvedGrants, std::string> resolve_access_grant(const AccessGrant& grant,
                                                           const PermissionLists& lists) {
  Expander expander(lists);
  // All references are expanded before any pattern is compiled, so an expansion error is reported
  // first.
  for (const std::string& reference : grant.granted_permissions) {
    PermissionRef ref = parse_permission_ref(reference);
    auto expanded = expander.expand(ref.list_key, ref.identifier);
    if (!expanded) {
      // For example: capability `main`, `fs:nope`: unknown permission `nope` in list `fs`.
      return unexpected("capability `" + grant.identifier + "`, `" + reference + "`: " + expanded.error());
    }
  }

  ResolvedGrants resolved;
  OriginPatternCompiler origins;
  // Each reached permission adds its allowed commands to allowed and its denied commands to
  // denied, in the order the permissions were reached.
  for (const Reached& reached : expander.reached()) {
    auto allowed = add_commands(grant, origins, reached.list_key, reached.permission->allowed_commands,
                                resolved.allowed);
    if (!allowed) return unexpected("capability `" + grant.identifier + "`: " + allowed.error());
    auto denied =
        add_commands(grant, origins, reached.list_key, reached.permission->denied_commands, resolved.denied);
    if (!denied) return unexpected("capability `" + grant.identifier + "`: " + denied.error());
  }
  return resolved;
}

}  // namespace runtime::bridge
