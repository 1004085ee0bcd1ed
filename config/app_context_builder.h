// Builds the application context from the program's built-in configuration.
#pragma once

#include <string>

#include "runtime/context/app_context.h"
#include "runtime/support/expected.h"

namespace config {

inline constexpr std::string_view product_title = "Horalis - 교사용";
inline constexpr std::string_view exe_name = "vorn-desktop";
inline constexpr std::string_view app_version = "0.1.0";
inline constexpr std::string_view package_name = "vorn-desktop";
inline constexpr std::string_view portal_capability = "portal-remote";

// Builds the whole context in one pass from constants. Fails only when the
// portal URL, the version text or a pattern of the permission set does not parse.
runtime::Expected<runtime::context::AppContext, std::string> build_app_context(
    runtime::context::AssetTable asset_table);

// What the start-up thread runs: build_app_context, once, result unchanged.
runtime::Expected<runtime::context::AppContext, std::string> run_context_builder(
    runtime::context::AssetTable asset_table);

}  // namespace config
