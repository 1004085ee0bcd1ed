/*
 * Compiles origin and label patterns. Origin text is parsed into components, wildcards are filled
 * in, and a fresh UrlPattern is built that copies of the result share. OriginPatternCompiler
 * caches only the parse step, keyed by text.
 */
#include "runtime/bridge/patterns.h"

#include <optional>
#include <utility>

namespace runtime::bridge {

namespace {

bool missing_or_empty(const std::optional<std::string>& component) {
  return !component || component->empty();
}

std::string pattern_error(std::string_view kind, std::string_view text, std::string_view reason) {
  std::string error;
  error.append(kind).append(" `").append(text).append("`: ").append(reason);
  return error;
}

// The constructor string's components with the wildcards filled in.
Expected<url::UrlPatternInit, std::string> parse_origin_pattern(std::string_view text) {
  auto init = url::parse_constructor_string(text);
  if (!init) return unexpected(pattern_error("origin pattern", text, init.error()));
  if (!init->protocol) return unexpected(pattern_error("origin pattern", text, "no scheme"));
  if (missing_or_empty(init->search)) init->search.emplace(1, '*');
  if (missing_or_empty(init->hash)) init->hash.emplace(1, '*');
  if (missing_or_empty(init->pathname) || *init->pathname == "/") init->pathname.emplace(1, '*');
  return std::move(*init);
}

Expected<OriginPattern, std::string> compile_parsed(std::string_view text, const url::UrlPatternInit& init) {
  auto compiled = url::UrlPattern::create(init);
  if (!compiled) return unexpected(pattern_error("origin pattern", text, compiled.error()));
  return OriginPattern{std::string(text), std::make_shared<const url::UrlPattern>(std::move(*compiled))};
}

}  // namespace

Expected<OriginPattern, std::string> compile_origin_pattern(std::string_view text) {
  auto init = parse_origin_pattern(text);
  if (!init) return unexpected(std::move(init).error());
  return compile_parsed(text, *init);
}

Expected<OriginPattern, std::string> OriginPatternCompiler::compile(std::string_view text) {
  auto it = parsed_.find(text);
  // Parse failures are cached too, so a bad text given again is parsed once and reports the same
  // error each time.
  if (it == parsed_.end()) it = parsed_.emplace(std::string(text), parse_origin_pattern(text)).first;
  if (!it->second) return unexpected(it->second.error());
  // A new UrlPattern per call keeps each grant's pattern its own.
  return compile_parsed(text, *it->second);
}

Expected<LabelPattern, std::string> compile_label_pattern(std::string_view text) {
  auto glob = url::Glob::compile(text);
  if (!glob) return unexpected(pattern_error("label pattern", text, glob.error()));
  return LabelPattern(std::move(*glob));
}

}  // namespace runtime::bridge
