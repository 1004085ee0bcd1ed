// In-process costs of the shell's per-call work: reading a status report from
// page JSON text and composing its texts, and building a toast document.
#include <benchmark/benchmark.h>

#include "runtime/core/toast.h"
#include "runtime/json/json.h"
#include "src/portal_status.h"

namespace {

void StatusReport(benchmark::State& state) {
  const std::string text =
      R"({"status": {"loggedIn": true, "teacherName": "김교사", "realtime": "connected", "extra": [1, 2, 3]}})";
  for (auto _ : state) {
    // Parsing runs inside the loop, so its cost is counted; the reader skips the extra key.
    auto value = runtime::json::parse(text);
    // Both Expected results are dereferenced on the assumption that the text parses and reads.
    auto status = shell::read_portal_status((*value)["status"]);
    auto tooltip = shell::tray_tooltip(shell::status_text(*status));
    benchmark::DoNotOptimize(tooltip);
  }
}
BENCHMARK(StatusReport);

void MalformedStatusDescription(benchmark::State& state) {
  // loggedIn holds a string, so each read fails in read_flag and builds a type error from the
  // value's description; parsing stays outside the loop.
  auto value = *runtime::json::parse(R"({"loggedIn": "연결\u200b됨\n"})");
  for (auto _ : state) {
    auto status = shell::read_portal_status(value);
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(MalformedStatusDescription);

void ToastDocument(benchmark::State& state) {
  // The inputs are built once, outside the loop, so only document building is timed.
  const std::string title = "새 메시지 <" + std::string(64, 'a') + ">";
  const std::optional<std::string> body = std::string(256, '&');
  for (auto _ : state) {
    auto document =
        runtime::core::toast_document(title, body, runtime::core::ToastDuration::short_duration, 10);
    benchmark::DoNotOptimize(document);
  }
}
BENCHMARK(ToastDocument);

}  // namespace
