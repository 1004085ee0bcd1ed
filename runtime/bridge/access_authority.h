// The access authority: the permission lists and the resolved permission set,
// held for the whole run behind one lock, and the permission check of a page call.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bridge/call_origin.h"
#include "runtime/bridge/permission_lists.h"
#include "runtime/bridge/permission_set.h"

namespace runtime::bridge {

// Scope values by grant scope number, and those not tied to one grant.
struct ScopeStore {
  std::map<std::uint64_t, ScopeValues> grant_scopes;
  std::map<std::string, ScopeValues, std::less<>> shared_scopes;

  const ScopeValues* find(std::uint64_t scope_number) const;
};

class AccessAuthority {
 public:
  // Takes both over; cannot fail.
  AccessAuthority(PermissionLists lists, PermissionSet set);

  AccessAuthority(const AccessAuthority&) = delete;
  AccessAuthority& operator=(const AccessAuthority&) = delete;

  // Held only while a call is looked up and has_own_manifest is read.
  [[nodiscard]] std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }

  // The rest is read with the lock held; nothing changes after construction.

  // Copies of the grants of `key` that match the call, in stored order, or nothing:
  // nothing when a denied grant of the key matches, when the key has no allowed
  // grants, or when none of them matches. A grant matches when its call context
  // matches the origin (local with local; remote with a remote page whose URL its
  // origin pattern matches) and one of its web view patterns matches the web view
  // label or one of its window patterns the window label.
  std::optional<std::vector<CommandGrant>> check_call_permission(std::string_view key,
                                                                 std::string_view window_label,
                                                                 std::string_view webview_label,
                                                                 const CallOrigin& origin) const;

  bool has_own_manifest() const { return has_own_manifest_; }
  const PermissionLists& permission_lists() const { return permission_lists_; }
  const GrantMap& allowed_grants() const { return allowed_grants_; }
  const GrantMap& denied_grants() const { return denied_grants_; }
  const ScopeStore& scopes() const { return scopes_; }

 private:
  mutable std::mutex mutex_;
  PermissionLists permission_lists_;
  GrantMap allowed_grants_;
  GrantMap denied_grants_;
  ScopeStore scopes_;
  bool has_own_manifest_ = false;
};

// Whether one grant matches a call (see check_call_permission).
bool grant_matches(const CommandGrant& grant, std::string_view window_label, std::string_view webview_label,
                   const CallOrigin& origin);

}  // namespace runtime::bridge
