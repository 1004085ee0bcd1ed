// WHATWG URL: the basic URL parser, the serializer and the component getters.
//
// A Url keeps its serialization (href) and the offsets of its components in
// it, so the getters return views without copying.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/support/expected.h"

namespace runtime::url {

namespace detail {
struct UrlRecord;
}  // namespace detail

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

  // The record's components as the URL Pattern matcher reads them.
  std::string_view scheme() const;    // without the ":"
  std::string_view query() const;     // without the "?"; empty when absent
  std::string_view fragment() const;  // without the "#"; empty when absent
  bool has_host() const { return has_host_; }
  bool has_query() const { return query_begin_ != kNone; }
  bool has_fragment() const { return fragment_begin_ != kNone; }
  bool has_opaque_path() const { return opaque_path_; }

  friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

 private:
  static Url from_record(const detail::UrlRecord& record);

  static constexpr uint32_t kNone = UINT32_MAX;

  std::string href_;
  // Offsets into href_ of each component; filled from the record.
  uint32_t scheme_end_ = 0;  // the ":"
  uint32_t username_begin_ = 0, username_end_ = 0;
  uint32_t password_begin_ = 0, password_end_ = 0;
  uint32_t host_begin_ = 0, host_end_ = 0;
  uint32_t port_begin_ = 0, port_end_ = 0;
  uint32_t path_begin_ = 0, path_end_ = 0;
  uint32_t query_begin_ = kNone;     // the "?"
  uint32_t fragment_begin_ = kNone;  // the "#"
  bool has_host_ = false;
  bool opaque_path_ = false;
};

}  // namespace runtime::url
