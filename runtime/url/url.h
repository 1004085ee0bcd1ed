// WHATWG URL: the basic URL parser, the serializer and the component getters.
#pragma once

#include <string>
#include <string_view>

#include "runtime/support/expected.h"

namespace runtime::url {

class Url {
 public:
  // Parses input against an optional base URL. Never throws; any input,
  // invalid UTF-8 included, gives a URL or a failure.
  static Expected<Url, std::string> parse(std::string_view input, const Url* base = nullptr);

  std::string_view href() const;
  std::string origin() const;
  std::string_view protocol() const;  // with the trailing ":"
  std::string_view username() const;
  std::string_view password() const;
  std::string_view host() const;
  std::string_view hostname() const;
  std::string_view port() const;
  std::string_view pathname() const;
  std::string_view search() const;  // with the leading "?", or empty
  std::string_view hash() const;    // with the leading "#", or empty

  friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

 private:
  std::string href_;
  // Offsets into href_ of each component; filled by the parser.
};

}  // namespace runtime::url
