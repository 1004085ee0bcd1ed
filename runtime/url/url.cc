#include "runtime/url/url.h"

namespace runtime::url {

// Placeholder until the parser lands.
Expected<Url, std::string> Url::parse(std::string_view input, const Url* base) {
  (void)base;
  Url url;
  url.href_ = std::string(input);
  return url;
}

std::string_view Url::href() const { return href_; }
std::string Url::origin() const { return {}; }
std::string_view Url::protocol() const { return {}; }
std::string_view Url::username() const { return {}; }
std::string_view Url::password() const { return {}; }
std::string_view Url::host() const { return {}; }
std::string_view Url::hostname() const { return {}; }
std::string_view Url::port() const { return {}; }
std::string_view Url::pathname() const { return {}; }
std::string_view Url::search() const { return {}; }
std::string_view Url::hash() const { return {}; }

}  // namespace runtime::url
