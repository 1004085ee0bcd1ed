// The resolved permission set: for every command key, the grants that say from
// which windows, web views and pages a call is allowed (or denied).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/bridge/patterns.h"

namespace runtime::bridge {

// Pages of the runtime's own (see call_origin.h).
struct LocalPages {
  friend bool operator==(const LocalPages&, const LocalPages&) = default;
};

// Local pages, or remote pages whose URL matches one origin pattern.
using CallContext = std::variant<LocalPages, OriginPattern>;

struct CommandGrant {
  CallContext call_context;
  std::vector<LabelPattern> window_patterns;
  std::vector<LabelPattern> webview_patterns;
  std::optional<std::uint64_t> scope_number;

  bool is_local() const { return std::holds_alternative<LocalPages>(call_context); }
  // The origin pattern of a remote grant; null for a local one.
  const OriginPattern* origin() const { return std::get_if<OriginPattern>(&call_context); }
};

// Command key to its grants, in stored order; keys compare byte for byte.
using GrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct ScopeValues {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct PermissionSet {
  GrantMap allowed_grants;
  GrantMap denied_grants;
  std::map<std::uint64_t, ScopeValues> grant_scopes;
  std::map<std::string, ScopeValues, std::less<>> shared_scopes;
  bool has_own_manifest = false;  // the application has a permission list of its own
};

}  // namespace runtime::bridge
