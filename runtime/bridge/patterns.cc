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

}  // namespace

Expected<OriginPattern, std::string> compile_origin_pattern(std::string_view text) {
  auto init = url::parse_constructor_string(text);
  if (!init) return unexpected(pattern_error("origin pattern", text, init.error()));
  if (!init->protocol) {
    return unexpected(pattern_error("origin pattern", text, "no scheme"));
  }
  if (missing_or_empty(init->search)) init->search.emplace(1, '*');
  if (missing_or_empty(init->hash)) init->hash.emplace(1, '*');
  if (missing_or_empty(init->pathname) || *init->pathname == "/") init->pathname.emplace(1, '*');

  auto compiled = url::UrlPattern::create(*init);
  if (!compiled) return unexpected(pattern_error("origin pattern", text, compiled.error()));
  return OriginPattern{std::string(text), std::make_shared<const url::UrlPattern>(std::move(*compiled))};
}

Expected<LabelPattern, std::string> compile_label_pattern(std::string_view text) {
  auto glob = url::Glob::compile(text);
  if (!glob) return unexpected(pattern_error("label pattern", text, glob.error()));
  return std::move(*glob);
}

}  // namespace runtime::bridge
