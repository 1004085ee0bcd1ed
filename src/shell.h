// The program's start-up: the argument scan, shell_main's registrations with
// the runtime, the start-up thread that builds the application context with
// an 8 MiB stack, and the fatal start-up failures (exit code 101).
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/context/app_context.h"
#include "runtime/core/os_error.h"
#include "runtime/core/platform.h"
#include "runtime/support/expected.h"

namespace shell {

inline constexpr std::string_view hidden_argument = "--hidden";
inline constexpr std::size_t context_stack_size = 8 * 1024 * 1024;
inline constexpr char context_thread_name[] = "gen-app-context";
inline constexpr std::string_view thread_failed_text = "unable to create thread with 8MiB stack";

// Whether an argument, the program path included, equals "--hidden" exactly.
bool scan_start_hidden(std::span<const std::string> args);

// Runs `work` on a new thread named context_thread_name with the given stack
// size and waits for it to end.
runtime::Expected<void, runtime::core::OsError> run_on_context_thread(std::function<void()> work,
                                                                      std::size_t stack_size);

using ContextBuilder =
    std::function<runtime::Expected<runtime::context::AppContext, std::string>(runtime::context::AssetTable)>;

struct ShellStart {
  std::vector<std::string> args;  // the process's arguments, program path first
  runtime::core::PlatformFactory platform;
  std::ostream* diagnostics = nullptr;  // standard error
  ContextBuilder build_context;         // config::run_context_builder unless set
  std::size_t stack_size = context_stack_size;
};

// Registers the facilities and hooks, builds the context on the start-up
// thread, builds and runs the application. Gives the process's exit code.
int shell_main(ShellStart start);

}  // namespace shell
