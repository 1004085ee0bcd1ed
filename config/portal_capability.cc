/*
 * Describes the portal capability as one access grant: the window, local pages and origins it
 * applies to, and the permissions it grants.
 */
#include "config/portal_capability.h"

#include "config/app_context_builder.h"
#include "config/build_settings.h"

namespace config {

runtime::bridge::AccessGrant portal_capability_grant() {
  runtime::bridge::AccessGrant grant;
  grant.identifier = std::string(portal_capability);
  grant.window_patterns = {"main"};
  grant.local_pages = true;
  grant.origin_patterns.assign(settings::origin_patterns.begin(), settings::origin_patterns.end());
  // Default groups cover most commands. Show, hide, set_focus and unminimize are listed separately
  // because core:window's default group omits them.
  grant.granted_permissions = {
      "core:default",
      "notification:default",
      "autostart:default",
      "core:window:allow-show",
      "core:window:allow-hide",
      "core:window:allow-set-focus",
      "core:window:allow-unminimize",
      "allow-report-portal-status",
      "allow-show-portal-notification",
  };
  return grant;
}

}  // namespace config
