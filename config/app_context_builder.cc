/*
 * Assembles the runtime's application context from compile-time constants and the embedded asset
 * table in one pass: shell texts, the main window, the capability reference, packaging settings,
 * assets, package details, the access authority, the default icon and page scripts. Each fallible
 * step (portal URL, version text, permission set) returns early with a prefixed message, so a
 * partly filled context is never returned. The permission lists must be built before the
 * permission set, because the set is resolved against them before both move into the authority.
 */
#include "config/app_context_builder.h"

#include <utility>

#include "config/build_settings.h"
#include "config/permission_lists.h"
#include "config/permission_set.h"
#include "icons/default_icon.h"
#include "runtime/bridge/access_authority.h"
#include "runtime/script/page_scripts.h"
#include "runtime/support/semver.h"
#include "runtime/url/url.h"

namespace config {

using runtime::Expected;
using runtime::unexpected;
using namespace runtime::context;

namespace {

// The label "main" must stay in step with the window pattern "main" in portal_capability_grant.
WindowSettings main_window_settings(runtime::url::Url portal, std::string title) {
  WindowSettings window;
  window.label = "main";
  window.url = std::move(portal);
  window.title = std::move(title);
  window.width = 1600.0;
  window.height = 1000.0;
  window.min_width = 1100.0;
  window.min_height = 700.0;
  // The window is created but starts hidden. Its minimum size of 1100 x 700 lies below the
  // starting 1600 x 1000.
  window.visible = false;
  window.create = true;
  window.center = false;
  return window;
}

}  // namespace

Expected<AppContext, std::string> build_app_context(AssetTable asset_table) {
  AppContext context;
  ShellConfig& shell = context.config;

  // 1. The texts of the configuration.
  shell.product_title = std::string(product_title);
  shell.exe_name = std::string(exe_name);
  shell.app_version = std::string(app_version);
  shell.app_identifier = std::string(settings::app_identifier);

  // 2. The main window.
  auto portal = runtime::url::Url::parse(settings::portal_url);
  // The prefix tells the caller which constant failed to parse.
  if (!portal) return unexpected("invalid portal URL: " + portal.error());
  shell.window_settings.push_back(main_window_settings(std::move(*portal), std::string(product_title)));

  // 3. The capability list.
  shell.capability_refs.emplace_back(portal_capability);

  // 4. Packaging, build and plugin settings; the script API on, security off.
  shell.packaging.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                  "icons/icon.icns", "icons/icon.ico"};
  shell.packaging.fixed_runtime = false;
  shell.build.reset();
  shell.plugins.clear();
  shell.inject_script_api = true;
  shell.security = SecuritySettings{};

  // 5. The embedded files.
  context.assets = std::move(asset_table);

  // 6. The package details.
  context.package.name = std::string(product_title);
  // The same app_version text serves as the shell's version string and, once parsed, as the
  // package version. A text that fails to parse aborts the whole build.
  auto version = runtime::support::parse_semver(std::string(app_version));
  if (!version) return unexpected("invalid package version: " + version.error());
  context.package.version = std::move(*version);
  context.package.package_name = package_name;

  // 7.-9. Permission lists, permission set and access authority.
  auto lists = build_permission_lists();
  // lists is only read here and moved into the authority afterwards. Swapping these statements
  // would hand build_permission_set a moved-from map.
  auto permissions = build_permission_set(lists);
  if (!permissions) return unexpected("invalid permission set: " + permissions.error());
  context.authority =
      std::make_unique<runtime::bridge::AccessAuthority>(std::move(lists), std::move(*permissions));

  // 10. The rest of the context.
  context.default_icon = IconImage{icons::default_icon_rgba, icons::default_icon_size, icons::default_icon_size};
  context.global_api_scripts = runtime::script::page_scripts();
  return context;
}

// Adds nothing to build_app_context; the table is passed on by move.
Expected<AppContext, std::string> run_context_builder(AssetTable asset_table) {
  return build_app_context(std::move(asset_table));
}

}  // namespace config
