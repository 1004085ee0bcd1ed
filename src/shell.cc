/*
 * Starts the program: scans the arguments for the hidden flag, registers facilities and hooks on
 * an AppBuilder, builds the application context on a separate thread with a chosen stack size,
 * then builds and runs the application with that context. The context thread is joined before its
 * result is read, so the result comes back through a captured optional with no further
 * synchronisation. Each start-up failure writes one line to the diagnostics stream and returns
 * fatal_exit_code; otherwise the run's own value is the exit code.
 */
#include "src/shell.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

#include "config/app_context_builder.h"
#include "runtime/core/app.h"
#include "runtime/core/facility.h"
#include "runtime/core/launch_at_login.h"
#include "src/main_window.h"
#include "src/portal_commands.h"
#include "src/portal_status.h"

namespace shell {

using runtime::Expected;
using runtime::unexpected;
using runtime::context::AppContext;
using runtime::core::os_error_from_errno;
using runtime::core::OsError;

namespace {

// Carries the work through the single void* argument that pthread_create passes on.
struct ContextThreadWork {
  std::function<void()> work;
};

// C linkage matches the start routine type that pthread_create expects.
extern "C" void* context_thread_main(void* argument) {
  pthread_setname_np(pthread_self(), context_thread_name);
  static_cast<ContextThreadWork*>(argument)->work();
  return nullptr;
}

}  // namespace

bool scan_start_hidden(std::span<const std::string> args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) { return arg == hidden_argument; });
}

// Returns an error only when the thread cannot be set up or started; the work's own outcome must
// travel through what it captures.
Expected<void, OsError> run_on_context_thread(std::function<void()> work, std::size_t stack_size) {
#ifdef _WIN32
  // Windows threads take their stack size as a 32-bit value.
  if (stack_size > std::numeric_limits<unsigned>::max()) return unexpected(os_error_from_errno(EINVAL));
#endif
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) return unexpected(os_error_from_errno(error));
  // Once initialised, the attributes are destroyed on every path, the failure paths included.
  if (int error = pthread_attr_setstacksize(&attributes, stack_size); error != 0) {
    pthread_attr_destroy(&attributes);
    return unexpected(os_error_from_errno(error));
  }
  // Lives on this frame; the pointer handed to the thread stays valid because the join below
  // happens before return.
  ContextThreadWork thread_work{std::move(work)};
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, context_thread_main, &thread_work);
  pthread_attr_destroy(&attributes);
  if (error != 0) return unexpected(os_error_from_errno(error));
  // Blocks until the work finishes, so the caller sees the work's effects as soon as this returns.
  pthread_join(thread, nullptr);
  return {};
}

int shell_main(ShellStart start) {
  // start.diagnostics must be set, since it is dereferenced without a check.
  std::ostream& diagnostics = *start.diagnostics;

  // 1. The argument scan.
  const bool start_hidden = scan_start_hidden(start.args);

  // 2-4. The builder and the two facilities.
  runtime::core::AppBuilder builder(std::move(start.platform), diagnostics);
  builder.facility(std::make_unique<runtime::core::NotificationFacility>());
  builder.facility(std::make_unique<runtime::core::AutostartFacility>(
      std::vector<std::string>{std::string(hidden_argument)}, runtime::core::LaunchMode::launch_agent,
      std::nullopt));

  // 5-8. The hooks.
  builder.command_hook(handle_shell_command);
  // Hands setup_shell the flag scanned above, captured by value.
  builder.setup_hook(
      [start_hidden](const runtime::core::AppControl& app) { return setup_shell(app, start_hidden); });
  builder.page_load_hook(on_portal_page_load);
  builder.add_window_event_hook(on_main_window_event);

  // 9. The application context, on the start-up thread.
  ContextBuilder build_context =
      start.build_context ? std::move(start.build_context) : ContextBuilder(config::run_context_builder);
  // Stays empty until the work runs; the optional lets an Expected be filled in later without
  // needing a default value.
  std::optional<Expected<AppContext, std::string>> context;
  auto thread = run_on_context_thread(
      [&context, &build_context] { context.emplace(build_context(runtime::context::AssetTable{})); },
      start.stack_size);
  if (!thread) {
    diagnostics << thread_failed_text << ": " << thread.error().text() << std::endl;
    return runtime::core::fatal_exit_code;
  }
  // Covers both a work that set nothing and a builder that returned an error; the builder's error
  // text is not written.
  if (!context || !*context) {
    diagnostics << runtime::core::context_failed_text << std::endl;
    return runtime::core::fatal_exit_code;
  }

  // 10. Build and run.
  auto ran = std::move(builder).build_and_run(std::move(**context));
  if (!ran) {
    diagnostics << runtime::core::run_failed_text << ": " << ran.error() << std::endl;
    return runtime::core::fatal_exit_code;
  }
  return *ran;
}

}  // namespace shell
