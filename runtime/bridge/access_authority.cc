/*
 * Builds the access authority by moving the lists and each part of the resolved set into it, and
 * looks up grant scopes by number.
 */
#include "runtime/bridge/access_authority.h"

#include <utility>

namespace runtime::bridge {

const ScopeValues* ScopeStore::find(std::uint64_t scope_number) const {
  auto it = grant_scopes.find(scope_number);
  // Null for an unknown number.
  return it == grant_scopes.end() ? nullptr : &it->second;
}

AccessAuthority::AccessAuthority(PermissionLists lists, PermissionSet set)
    : permission_lists_(std::move(lists)),
      allowed_grants_(std::move(set.allowed_grants)),
      denied_grants_(std::move(set.denied_grants)),
      scopes_{std::move(set.grant_scopes), std::move(set.shared_scopes)},
      has_own_manifest_(set.has_own_manifest) {}

}  // namespace runtime::bridge
