// Runs the real shell_main on a fake desktop, and builds page calls whose
// replies the test can read.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/bridge/page_call.h"
#include "src/shell.h"
#include "tests/support/fake_desktop.h"

namespace harness {

struct ShellRun {
  int code = 0;
  std::string diagnostics;
};

inline ShellRun run_shell(fakes::FakeDesktop& desk, std::vector<std::string> args,
                          shell::ContextBuilder build_context = {},
                          std::size_t stack_size = shell::context_stack_size) {
  std::ostringstream err;
  shell::ShellStart start;
  start.args = std::move(args);
  start.platform = desk.factory();
  start.diagnostics = &err;
  start.build_context = std::move(build_context);
  start.stack_size = stack_size;
  ShellRun run;
  run.code = shell::shell_main(std::move(start));
  run.diagnostics = err.str();
  return run;
}

// A page call from window "main" whose replies land in `replies`.
inline runtime::bridge::PageCall page_call(std::string command, runtime::bridge::CallArgs args,
                                           std::shared_ptr<std::vector<runtime::bridge::Reply>> replies) {
  runtime::bridge::PageCall call;
  call.command = std::move(command);
  call.args = std::move(args);
  call.page_url = "https://www.horalis.example/u";
  call.window_label = "main";
  call.webview_label = "main";
  call.responder = runtime::bridge::Responder(
      [replies](runtime::bridge::Reply reply) { replies->push_back(std::move(reply)); });
  return call;
}

}  // namespace harness
