/*
 * Decides which grants of a command key match a call, given its window and web view labels and its
 * origin; dispatch_page_call calls this under the authority's lock.
 */
#include "runtime/bridge/access_authority.h"

namespace runtime::bridge {

namespace {

bool context_matches(const CommandGrant& grant, const CallOrigin& origin) {
  // A remote grant never matches a local page, and a local grant matches only local pages.
  if (const OriginPattern* pattern = grant.origin()) {
    return !origin.is_local() && origin.url && pattern->matches(*origin.url);
  }
  return origin.is_local();
}

bool any_label_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  for (const LabelPattern& pattern : patterns) {
    if (pattern.matches(label)) return true;
  }
  return false;
}

}  // namespace

bool grant_matches(const CommandGrant& grant, std::string_view window_label, std::string_view webview_label,
                   const CallOrigin& origin) {
  // Labels first: they are cheaper to test than an origin pattern.
  bool label = any_label_matches(grant.webview_patterns, webview_label) ||
               any_label_matches(grant.window_patterns, window_label);
  // A grant with no label patterns at all matches no call.
  return label && context_matches(grant, origin);
}

std::optional<std::vector<CommandGrant>> AccessAuthority::check_call_permission(
    std::string_view key, std::string_view window_label, std::string_view webview_label,
    const CallOrigin& origin) const {
  // One matching denied grant refuses the call whatever the allowed grants say.
  if (auto denied = denied_grants_.find(key); denied != denied_grants_.end()) {
    for (const CommandGrant& grant : denied->second) {
      if (grant_matches(grant, window_label, webview_label, origin)) return std::nullopt;
    }
  }

  auto allowed = allowed_grants_.find(key);
  if (allowed == allowed_grants_.end()) return std::nullopt;
  std::vector<CommandGrant> passing;
  passing.reserve(allowed->second.size());
  for (const CommandGrant& grant : allowed->second) {
    if (grant_matches(grant, window_label, webview_label, origin)) passing.push_back(grant);
  }
  // Allowed grants exist but none matched this caller, which gives the same result as no entry.
  if (passing.empty()) return std::nullopt;
  return passing;
}

}  // namespace runtime::bridge
