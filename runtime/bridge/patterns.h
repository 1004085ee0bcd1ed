// The two kinds of pattern inside a command grant, compiled once when the grant is
// built: origin patterns (URL Pattern constructor strings, tested against the
// calling page's URL) and label patterns (globs over window and web view labels).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/support/expected.h"
#include "runtime/url/glob.h"
#include "runtime/url/url.h"
#include "runtime/url/url_pattern.h"

namespace runtime::bridge {

// A compiled origin pattern with the text it was compiled from. Copies share the
// compiled pattern.
struct OriginPattern {
  std::string text;
  std::shared_ptr<const url::UrlPattern> pattern;

  bool matches(const url::Url& page) const { return pattern->test(page); }
};

// Parses the text as a URL Pattern constructor string without a base URL (a text
// without a scheme is refused), turns a missing or empty search and hash into "*"
// and a missing, empty or "/" pathname into "*", and compiles the result.
Expected<OriginPattern, std::string> compile_origin_pattern(std::string_view text);

// A label pattern matches a whole label, case-sensitive.
using LabelPattern = url::Glob;

Expected<LabelPattern, std::string> compile_label_pattern(std::string_view text);

}  // namespace runtime::bridge
