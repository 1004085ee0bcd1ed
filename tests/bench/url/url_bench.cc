// The URL layer's costs on the paths the program takes: parsing a page URL,
// compiling an origin pattern the permission set's way, and deciding a call.
#include <benchmark/benchmark.h>

#include "runtime/url/glob.h"
#include "runtime/url/url.h"
#include "runtime/url/url_pattern.h"

namespace {

using runtime::url::Glob;
using runtime::url::parse_constructor_string;
using runtime::url::Url;
using runtime::url::UrlPattern;
using runtime::url::UrlPatternInput;

constexpr const char* kPortalUrl = "https://www.horalis.example/u/timetable?week=3#today";

// Fills the search and hash with the wildcard when the text leaves them missing or empty, and does
// the same for the pathname, which also widens when it is "/", so an origin-only text matches any
// path, query and fragment. Each Expected is dereferenced on the assumption that the text is
// valid.
UrlPattern compile_origin_pattern(std::string_view text) {
  auto init = parse_constructor_string(text);
  if (!init->search || init->search->empty()) init->search = "*";
  if (!init->hash || init->hash->empty()) init->hash = "*";
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  return *UrlPattern::create(*init);
}

void BM_ParsePortalUrl(benchmark::State& state) {
  for (auto _ : state) {
    auto url = Url::parse(kPortalUrl);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_ParsePortalUrl);

// Each iteration includes parsing the constructor string as well as compiling.
void BM_CompileOriginPattern(benchmark::State& state) {
  for (auto _ : state) {
    UrlPattern pattern = compile_origin_pattern("https://www.horalis.example/*");
    benchmark::DoNotOptimize(pattern);
  }
}
BENCHMARK(BM_CompileOriginPattern);

// The two steps of the compile above, apart.
void BM_ParseConstructorString(benchmark::State& state) {
  for (auto _ : state) {
    auto init = parse_constructor_string("https://www.horalis.example/*");
    benchmark::DoNotOptimize(init);
  }
}
BENCHMARK(BM_ParseConstructorString);

void BM_CreateFromComponents(benchmark::State& state) {
  auto init = *parse_constructor_string("https://www.horalis.example/*");
  // Only search and hash are widened here; the pathname is left as parsed, which equals
  // compile_origin_pattern's result only when the parsed pathname is neither missing, empty nor
  // "/".
  init.search = init.hash = "*";
  for (auto _ : state) {
    // init is reused unchanged, so every iteration compiles identical components.
    auto pattern = UrlPattern::create(init);
    benchmark::DoNotOptimize(pattern);
  }
}
BENCHMARK(BM_CreateFromComponents);

void BM_MatchParsedUrl(benchmark::State& state) {
  const UrlPattern pattern = compile_origin_pattern("https://www.horalis.example/*");
  // Parsed once, outside the loop, so only matching is timed; in BM_MatchUrlString test receives
  // the text instead.
  const Url url = *Url::parse(kPortalUrl);
  for (auto _ : state) {
    bool matched = pattern.test(url);
    benchmark::DoNotOptimize(matched);
  }
}
BENCHMARK(BM_MatchParsedUrl);

void BM_MatchUrlString(benchmark::State& state) {
  const UrlPattern pattern = compile_origin_pattern("https://www.horalis.example/*");
  const UrlPatternInput input = std::string(kPortalUrl);
  for (auto _ : state) {
    // With a string input, test returns an Expected, since parsing the text inside the call can
    // fail.
    auto matched = pattern.test(input);
    benchmark::DoNotOptimize(matched);
  }
}
BENCHMARK(BM_MatchUrlString);

// One remote decision: the page URL against the four origin patterns.
void BM_MatchFourOriginPatterns(benchmark::State& state) {
  const UrlPattern patterns[] = {compile_origin_pattern("https://horalis.example"),
                                 compile_origin_pattern("https://horalis.example/*"),
                                 compile_origin_pattern("https://www.horalis.example"),
                                 compile_origin_pattern("https://www.horalis.example/*")};
  const Url url = *Url::parse(kPortalUrl);
  for (auto _ : state) {
    int matches = 0;
    // Adds each bool result, so matches counts how many of the four patterns accept the URL.
    for (const UrlPattern& pattern : patterns) matches += pattern.test(url);
    benchmark::DoNotOptimize(matches);
  }
}
BENCHMARK(BM_MatchFourOriginPatterns);

void BM_MatchRegexpComponent(benchmark::State& state) {
  // The group accepts only lowercase letters, which puts a regular expression in the pathname
  // component.
  const UrlPattern pattern = *UrlPattern::create("https://www.horalis.example/u/:page([a-z]+)");
  const Url url = *Url::parse("https://www.horalis.example/u/timetable");
  for (auto _ : state) {
    bool matched = pattern.test(url);
    benchmark::DoNotOptimize(matched);
  }
}
BENCHMARK(BM_MatchRegexpComponent);

void BM_GlobMain(benchmark::State& state) {
  // A glob with no wildcard, matched against an equal string.
  const Glob glob = *Glob::compile("main");
  for (auto _ : state) {
    bool matched = glob.matches("main");
    benchmark::DoNotOptimize(matched);
  }
}
BENCHMARK(BM_GlobMain);

}  // namespace
