// The application builder: facilities, the hook slots, and "build and run"
// with the application context. Building creates the application state and
// the platform, has menu and tray events delivered on the event loop,
// registers the command sets, initialises the facilities, and runs the loop.
// On the loop's first event the configured windows are created and the setup
// hook runs once. Page calls go through the bridge's dispatcher with this
// run's key, the context's access authority, the command sets and the
// command hook.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/bridge/page_call.h"
#include "runtime/context/app_context.h"
#include "runtime/core/app_control.h"
#include "runtime/core/facility.h"
#include "runtime/core/platform.h"
#include "runtime/core/tray.h"
#include "runtime/core/window.h"
#include "runtime/support/expected.h"
#include "runtime/url/url.h"

namespace runtime::core {

// Fixed texts of the runtime for fatal failures.
inline constexpr std::string_view run_failed_text = "error while running the vorn application";
inline constexpr std::string_view context_failed_text = "failed to create the generated application context";
inline constexpr std::string_view setup_failed_prefix = "Failed to setup app: ";
inline constexpr std::string_view setup_hook_error_prefix = "error encountered during setup hook: ";
inline constexpr int fatal_exit_code = 101;

// Handles a bare command name: gives true when it answered or refused the
// call, false (call untouched) when it has no such command. `app` is the
// application of the window that made the call.
using CommandHook = std::function<bool(bridge::PageCall& call, const AppControl& app)>;
// Called once, on the loop's first event, after the configured windows exist.
using SetupHook = std::function<Status(const AppControl& app)>;
// Called for both phases of every navigation of every web view whose URL parses.
using PageLoadHook = std::function<void(const WebView& webview, const url::Url& url, PageLoadPhase phase)>;
using WindowEventHook = std::function<void(const Window& window, WindowEvent& event)>;

class AppBuilder {
 public:
  // `diagnostics` gets the runtime's fatal messages and the bridge's lines.
  AppBuilder(PlatformFactory platform, std::ostream& diagnostics);
  ~AppBuilder();
  AppBuilder(AppBuilder&&) noexcept;
  AppBuilder& operator=(AppBuilder&&) noexcept;

  AppBuilder& facility(std::unique_ptr<Facility> facility);
  AppBuilder& command_hook(CommandHook hook);
  AppBuilder& setup_hook(SetupHook hook);
  AppBuilder& page_load_hook(PageLoadHook hook);
  AppBuilder& add_window_event_hook(WindowEventHook hook);

  // Builds the application and runs its event loop. Gives the exit code once
  // the loop has ended (fatal_exit_code after a fatal failure, whose message
  // is then on `diagnostics`), or the error that kept the application from
  // being built.
  Expected<int, std::string> build_and_run(context::AppContext context) &&;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace runtime::core
