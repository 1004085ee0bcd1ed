// The application context: everything the runtime needs to start, built once
// before the runtime exists and owned by it, unchanged, until the process ends.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/context/window_settings.h"
#include "runtime/support/semver.h"

namespace runtime::bridge {
class AccessAuthority;
}

namespace runtime::context {

// An RGBA image, 8 bits per channel, rows top to bottom. Constant data used in
// place: the image never owns its pixels.
struct IconImage {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The program's embedded files, keyed by path, with the content-security
// hashes the runtime would add to local pages.
struct AssetTable {
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::string> global_hashes;
  std::map<std::string, std::vector<std::string>> page_hashes;

  const std::vector<std::uint8_t>* find(std::string_view path) const;
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  std::optional<std::string> dev_content_security_policy;
  std::map<std::string, std::string> response_headers;
  bool isolation_pattern = false;  // off: page script talks to the bridge directly
  bool freeze_prototype = false;
  bool disable_local_csp_rewrite = false;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
};

struct PackagingSettings {
  std::vector<std::string> bundle_icons;
  bool fixed_runtime = false;  // the web engine installed on the machine is used
};

struct BuildSettings {
  std::optional<std::string> dev_url;
  std::optional<std::string> frontend_dist;
};

// The built-in configuration.
struct ShellConfig {
  std::string product_title;
  std::string exe_name;
  std::string app_version;
  std::string app_identifier;
  std::vector<WindowSettings> window_settings;
  std::vector<std::string> capability_refs;
  bool inject_script_api = false;
  SecuritySettings security;
  std::optional<std::string> tray_icon;  // no tray icon declared by the configuration
  PackagingSettings packaging;
  std::optional<BuildSettings> build;
  std::map<std::string, std::string> plugins;
};

struct PackageDetails {
  std::string name;
  support::SemVer version;
  std::string authors;
  std::string description;
  std::string_view package_name;
};

struct AppContext {
  AppContext();
  AppContext(AppContext&&) noexcept;
  AppContext& operator=(AppContext&&) noexcept;
  ~AppContext();

  ShellConfig config;
  AssetTable assets;
  PackageDetails package;
  std::unique_ptr<bridge::AccessAuthority> authority;
  std::optional<IconImage> default_icon;
  std::optional<std::vector<std::uint8_t>> app_icon;  // encoded application icon
  std::optional<IconImage> tray_icon;                 // image of a declared tray icon
  std::span<const std::string_view> global_api_scripts;
};

}  // namespace runtime::context
