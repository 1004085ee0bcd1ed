// The two kinds of pattern inside a command grant, compiled once when the grant is
// built: origin patterns (URL Pattern constructor strings, tested against the
// calling page's URL) and label patterns (globs over window and web view labels).
// Copies of a compiled pattern share it; every compile makes a new one.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/support/expected.h"
#include "runtime/url/glob.h"
#include "runtime/url/url.h"
#include "runtime/url/url_pattern.h"

namespace runtime::bridge {

// A compiled origin pattern with the text it was compiled from.
struct OriginPattern {
  std::string text;
  std::shared_ptr<const url::UrlPattern> pattern;

  bool matches(const url::Url& page) const { return pattern->test(page); }
};

// Parses the text as a URL Pattern constructor string without a base URL (a text
// without a scheme is refused), turns a missing or empty search and hash into "*"
// and a missing, empty or "/" pathname into "*", and compiles the result.
Expected<OriginPattern, std::string> compile_origin_pattern(std::string_view text);

// Compiles many origin patterns with the same result as compile_origin_pattern,
// each into a pattern of its own, but parses each distinct text only once.
class OriginPatternCompiler {
 public:
  Expected<OriginPattern, std::string> compile(std::string_view text);

 private:
  std::map<std::string, Expected<url::UrlPatternInit, std::string>, std::less<>> parsed_;
};

// A compiled label pattern: matches a whole label, case-sensitive.
class LabelPattern {
 public:
  explicit LabelPattern(url::Glob glob) : glob_(std::make_shared<const url::Glob>(std::move(glob))) {}

  bool matches(std::string_view label) const { return glob_->matches(label); }
  const std::string& text() const { return glob_->text(); }
  const url::Glob& glob() const { return *glob_; }

 private:
  std::shared_ptr<const url::Glob> glob_;
};

Expected<LabelPattern, std::string> compile_label_pattern(std::string_view text);

}  // namespace runtime::bridge
