/*
 * Checks the application context that config::build_app_context produces from an empty argument:
 * the shell texts, the single main window, the package details, the icons and the injected
 * scripts. All tests share one context built on first use, so they only read it.
 */
#include <gtest/gtest.h>

#include "config/app_context_builder.h"
#include "config/build_settings.h"

namespace {

using runtime::context::AppContext;
using runtime::context::WindowSettings;

// The function-local static is built once, on the first call; dereferencing the result expects the
// build to succeed.
const AppContext& context() {
  static const AppContext built = *config::build_app_context({});
  return built;
}

TEST(AppContext, ShellConfigTexts) {
  const auto& shell = context().config;
  EXPECT_EQ(shell.product_title, "Horalis - 교사용");
  EXPECT_EQ(shell.exe_name, "vorn-desktop");
  EXPECT_EQ(shell.app_version, "0.1.0");
  EXPECT_EQ(shell.app_identifier, config::settings::app_identifier);
  EXPECT_EQ(shell.capability_refs, std::vector<std::string>{"portal-remote"});
  EXPECT_TRUE(shell.inject_script_api);
  EXPECT_FALSE(shell.security.content_security_policy);
  EXPECT_FALSE(shell.tray_icon);
  EXPECT_FALSE(shell.build);
  EXPECT_TRUE(shell.plugins.empty());
  // Vector equality compares element by element, so the icon order is part of the check.
  EXPECT_EQ(shell.packaging.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                      "icons/icon.icns", "icons/icon.ico"}));
}

TEST(AppContext, MainWindowSettings) {
  const auto& windows = context().config.window_settings;
  ASSERT_EQ(windows.size(), 1u);
  const WindowSettings& main = windows.front();
  EXPECT_EQ(main.label, "main");
  // The window URL is a variant, and get_if returns null unless it holds a runtime::url::Url; the
  // ASSERT stops the test before href is read through null.
  const auto* url = std::get_if<runtime::url::Url>(&main.url);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(url->href(), config::settings::portal_url);
  EXPECT_EQ(main.title, "Horalis - 교사용");
  EXPECT_EQ(main.width, 1600.0);
  EXPECT_EQ(main.height, 1000.0);
  EXPECT_EQ(main.min_width, 1100.0);
  EXPECT_EQ(main.min_height, 700.0);
  EXPECT_FALSE(main.max_width);
  // The window is created but starts hidden.
  EXPECT_FALSE(main.visible);
  EXPECT_TRUE(main.create);
  EXPECT_FALSE(main.center);
  EXPECT_TRUE(main.resizable && main.maximizable && main.minimizable && main.closable);
  EXPECT_TRUE(main.decorations && main.shadow && main.focus && main.focusable && main.drag_drop_enabled);
  EXPECT_FALSE(main.fullscreen || main.transparent || main.maximized || main.always_on_top ||
               main.skip_taskbar || main.incognito || main.javascript_disabled);
  EXPECT_TRUE(main.allow_link_preview && main.general_autofill_enabled);
  // Each of these optional settings is left unset and so tests false.
  EXPECT_FALSE(main.user_agent || main.proxy_url || main.data_directory || main.background_color);
}

TEST(AppContext, PackageDetails) {
  const auto& package = context().package;
  EXPECT_EQ(package.name, "Horalis - 교사용");
  // SemVer equality includes the two trailing string fields, which must both be empty.
  EXPECT_EQ(package.version, (runtime::support::SemVer{0, 1, 0, "", ""}));
  EXPECT_TRUE(package.authors.empty());
  EXPECT_TRUE(package.description.empty());
  EXPECT_EQ(package.package_name, "vorn-desktop");
}

TEST(AppContext, AssetsIconsAndScripts) {
  // No index.html asset is bundled, and find returns null for a name it does not hold.
  EXPECT_EQ(context().assets.find("index.html"), nullptr);
  ASSERT_TRUE(context().default_icon);
  EXPECT_EQ(context().default_icon->width, 32u);
  // 4096 bytes is four RGBA bytes for each of 32 × 32 pixels.
  EXPECT_EQ(context().default_icon->rgba.size(), 4096u);
  EXPECT_FALSE(context().app_icon);
  EXPECT_FALSE(context().tray_icon);
  // Three scripts, the same count that page_scripts returns in the page script test.
  EXPECT_EQ(context().global_api_scripts.size(), 3u);
  EXPECT_NE(context().authority, nullptr);
}

}  // namespace
