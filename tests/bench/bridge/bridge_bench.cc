// Costs of building the application context (every pattern compiled) and of the
// permission check of one call.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <string>

#include "config/app_context_builder.h"
#include "config/build_settings.h"
#include "runtime/bridge/access_authority.h"
#include "runtime/bridge/call_origin.h"
#include "runtime/bridge/dispatch.h"

namespace {

// Building only: the context is destroyed outside the timed part.
void BM_BuildAppContext(benchmark::State& state) {
  for (auto _ : state) {
    auto context = config::build_app_context({});
    benchmark::DoNotOptimize(context);
    // Pausing and resuming add their own cost to each iteration, and that cost stays in this
    // measurement.
    state.PauseTiming();
    { auto dropped = std::move(context); }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildAppContext)->Unit(benchmark::kMicrosecond);

// Building and destroying, for comparison.
void BM_BuildAndDropAppContext(benchmark::State& state) {
  for (auto _ : state) {
    auto context = config::build_app_context({});
    benchmark::DoNotOptimize(context);
  }
}
BENCHMARK(BM_BuildAndDropAppContext)->Unit(benchmark::kMicrosecond);

// Built once on first call and kept for the life of the process; the Expected is dereferenced on
// the assumption that the build succeeds.
const runtime::bridge::AccessAuthority& authority() {
  static const auto context = *config::build_app_context({});
  return *context.authority;
}

// Classified once per benchmark, before the loop, so only the permission check is timed.
runtime::bridge::CallOrigin portal_page() {
  return runtime::bridge::classify_call_origin("https://" + std::string(config::settings::portal_host) +
                                               "/u");
}

void BM_CheckGrantedPortalCall(benchmark::State& state) {
  const auto& checked = authority();
  const auto origin = portal_page();
  for (auto _ : state) {
    auto grants = checked.check_call_permission("plugin:window|show", "main", "main", origin);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK(BM_CheckGrantedPortalCall);

void BM_CheckUnknownKey(benchmark::State& state) {
  const auto& checked = authority();
  const auto origin = portal_page();
  for (auto _ : state) {
    // Passes the same labels and origin as the benchmark above and differs only in the command
    // name.
    auto grants = checked.check_call_permission("plugin:window|close", "main", "main", origin);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK(BM_CheckUnknownKey);

// The whole decision of a granted call, page URL parsing and locking included.
void BM_DispatchGrantedPortalCall(benchmark::State& state) {
  // This context owns the authority that the dispatch borrows, and it outlives the loop.
  auto context = *config::build_app_context({});
  runtime::bridge::CommandSetRegistry sets;
  // Answers every call with null and reports it handled, so the hook adds little beyond the
  // dispatch decision itself.
  runtime::bridge::CommandHook hook = [](runtime::bridge::PageCall& call, const auto&) {
    call.responder.answer(nullptr);
    return true;
  };
  const std::string key = "x7Gk]Pq2+Zr9/Lm0&bN$";
  const std::string page = "https://" + std::string(config::settings::portal_host) + "/u";
  runtime::bridge::CallDispatch dispatch{key, *context.authority, sets, hook, std::cerr};
  for (auto _ : state) {
    // A new PageCall is built each iteration because dispatch_page_call takes it by move.
    runtime::bridge::PageCall call;
    call.command = "report_portal_status";
    call.page_url = page;
    call.window_label = "main";
    call.webview_label = "main";
    // Carries the same key the dispatch was given.
    call.bridge_key = key;
    runtime::bridge::dispatch_page_call(std::move(call), dispatch);
  }
}
BENCHMARK(BM_DispatchGrantedPortalCall);

}  // namespace
