// Property lookups per code point: ICU against the generated tables, over a
// mix of ASCII, Hangul and code points spread over the whole code space; and
// one non-ASCII domain through IDNA.
#include <benchmark/benchmark.h>
#include <unicode/uchar.h>

#include <vector>

#include "runtime/unicode/tables.h"
#include "runtime/unicode/unicode.h"

namespace {

namespace tables = runtime::unicode::tables;

// 285 points, 95 from each of three ranges, built once on first use and shared by every benchmark
// below.
const std::vector<char32_t>& code_points() {
  static const std::vector<char32_t> points = [] {
    std::vector<char32_t> out;
    for (char32_t c = 0x20; c < 0x7F; ++c) out.push_back(c);
    for (char32_t c = 0xAC00; c < 0xAC00 + 95; ++c) out.push_back(c);
    // For c up to 94 the products stay below 0x110000 (94 × 11731 = 1102714), so each point is c
    // times 11731, stepping evenly across the code space.
    for (char32_t c = 0; c < 95; ++c) out.push_back(c * 11731 % 0x110000);
    return out;
  }();
  return points;
}

void BM_IcuIdContinue(benchmark::State& state) {
  for (auto _ : state) {
    int count = 0;
    // Summing the results gives DoNotOptimize a value that depends on every lookup.
    for (char32_t c : code_points()) count += u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE);
    benchmark::DoNotOptimize(count);
  }
  // Items are code points, so the reported rates are per lookup and compare directly between the
  // ICU and table runs.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(code_points().size()));
}
BENCHMARK(BM_IcuIdContinue);

void BM_TableIdContinue(benchmark::State& state) {
  for (auto _ : state) {
    int count = 0;
    for (char32_t c : code_points()) count += tables::contains(tables::id_continue, c);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(code_points().size()));
}
BENCHMARK(BM_TableIdContinue);

void BM_IcuGeneralCategory(benchmark::State& state) {
  for (auto _ : state) {
    int sum = 0;
    for (char32_t c : code_points()) sum += u_charType(static_cast<UChar32>(c));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(code_points().size()));
}
BENCHMARK(BM_IcuGeneralCategory);

void BM_TableGeneralCategory(benchmark::State& state) {
  for (auto _ : state) {
    int sum = 0;
    // The enum is cast to int only so that it can be summed.
    for (char32_t c : code_points()) sum += static_cast<int>(tables::category_of(c));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(code_points().size()));
}
BENCHMARK(BM_TableGeneralCategory);

void BM_DomainToAscii(benchmark::State& state) {
  // Only the conversion's result is shielded from elimination.
  for (auto _ : state) benchmark::DoNotOptimize(runtime::unicode::domain_to_ascii("학교.한국.example"));
}
BENCHMARK(BM_DomainToAscii);

}  // namespace
