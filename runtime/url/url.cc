/*
 * Converts between a parsed UrlRecord and the compact Url form, and implements Url's getters over
 * its one href string. parse repairs invalid UTF-8, turns any base Url back into a record with
 * to_record, runs basic_parse, and then from_record serializes the record while noting where each
 * component starts and ends. The view getters only slice href_ with those offsets. query_begin_
 * and fragment_begin_ hold kNone when the component is absent, while the other begin/end pairs
 * collapse to one point when their component is empty.
 */
#include "runtime/url/url.h"

#include <limits>

#include "runtime/url/text.h"
#include "runtime/url/url_record.h"

namespace runtime::url {

namespace detail {

// Rebuilds a record from the views so a Url can serve as basic_parse's base; absent host, query
// and fragment stay unset rather than empty.
UrlRecord to_record(const Url& url) {
  UrlRecord r;
  r.scheme = std::string(url.scheme());
  r.username = std::string(url.username());
  r.password = std::string(url.password());
  if (url.has_host()) r.host = std::string(url.hostname());
  // port() holds only the digits the parser wrote, at most 65535, so the plain decimal fold fits:
  // "8080" gives 8 → 80 → 808 → 8080.
  const std::string_view port = url.port();
  if (!port.empty()) {
    uint32_t value = 0;
    for (char c : port) value = value * 10 + static_cast<uint32_t>(c - '0');
    r.port = static_cast<uint16_t>(value);
  }
  r.opaque_path = url.has_opaque_path();
  r.path = std::string(url.pathname());
  if (url.has_query()) r.query = std::string(url.query());
  if (url.has_fragment()) r.fragment = std::string(url.fragment());
  return r;
}

}  // namespace detail

// Appends the components in serialization order, recording each offset just before or after its
// text, so every getter's slice lines up with href_.
Url Url::from_record(const detail::UrlRecord& r) {
  Url url;
  std::string& out = url.href_;
  out.reserve(r.scheme.size() + r.path.size() + (r.host ? r.host->size() : 0) +
              (r.query ? r.query->size() : 0) + (r.fragment ? r.fragment->size() : 0) + 16);
  // Offsets are 32-bit; parse has already bounded the total size so these casts do not truncate.
  auto at = [&out] { return static_cast<uint32_t>(out.size()); };
  out += r.scheme;
  url.scheme_end_ = at();
  out += ':';
  url.has_host_ = r.host.has_value();
  url.opaque_path_ = r.opaque_path;
  if (r.host) {
    out += "//";
    url.username_begin_ = at();
    // With no credentials, the username and password ranges stay empty at the host's start, and no
    // "@" is written.
    if (r.includes_credentials()) {
      out += r.username;
      url.username_end_ = at();
      if (!r.password.empty()) {
        out += ':';
        url.password_begin_ = at();
        out += r.password;
        url.password_end_ = at();
      } else {
        url.password_begin_ = url.password_end_ = at();
      }
      out += '@';
    } else {
      // All three offsets sit right after "//", which is where the host begins.
      url.username_end_ = url.password_begin_ = url.password_end_ = at();
    }
    url.host_begin_ = at();
    out += *r.host;
    url.host_end_ = at();
    if (r.port) {
      out += ':';
      url.port_begin_ = at();
      out += std::to_string(*r.port);
      url.port_end_ = at();
    } else {
      url.port_begin_ = url.port_end_ = at();
    }
  } else {
    // Without a host no "//" is written; every authority range collapses at the end of "scheme:",
    // so username(), hostname() and port() return empty.
    url.username_begin_ = url.username_end_ = url.password_begin_ = url.password_end_ = at();
    url.host_begin_ = url.host_end_ = url.port_begin_ = url.port_end_ = at();
  }
  // A hostless path such as "//x" would otherwise be reread as an authority; "/." keeps it a path
  // ("web:/.//x"), and path_begin_ is taken after it so pathname() still returns "//x".
  if (!r.host && !r.opaque_path && r.path.size() > 1 && r.path[0] == '/' && r.path[1] == '/') out += "/.";
  url.path_begin_ = at();
  out += r.path;
  url.path_end_ = at();
  if (r.query) {
    url.query_begin_ = at();
    out += '?';
    out += *r.query;
  }
  if (r.fragment) {
    url.fragment_begin_ = at();
    out += '#';
    out += *r.fragment;
  }
  return url;
}

Expected<Url, std::string> Url::parse(std::string_view input, const Url* base) {
  // Offsets are 32-bit; anything near that size is refused outright.
  if (input.size() > std::numeric_limits<uint32_t>::max() / 4) return unexpected(std::string("invalid URL"));
  // Invalid UTF-8 is replaced by repair_utf8 before parsing; repaired owns the new text, so it
  // must outlive the use of input below.
  std::string repaired;
  if (!detail::is_valid_utf8(input)) {
    repaired = detail::repair_utf8(input);
    input = repaired;
  }
  detail::UrlRecord record;
  bool ok;
  if (base != nullptr) {
    // The base is converted on every call, since basic_parse reads records, not Url offsets.
    const detail::UrlRecord base_record = detail::to_record(*base);
    ok = detail::basic_parse(input, &base_record, record);
  } else {
    ok = detail::basic_parse(input, nullptr, record);
  }
  if (!ok) return unexpected(std::string("invalid URL"));
  // The separators, the port and "/." add only a few bytes, so capping the component total at half
  // the 32-bit range keeps every href_ offset representable.
  const size_t size = record.scheme.size() + record.path.size() + (record.host ? record.host->size() : 0) +
                      (record.query ? record.query->size() : 0) +
                      (record.fragment ? record.fragment->size() : 0) + record.username.size() +
                      record.password.size();
  if (size > std::numeric_limits<uint32_t>::max() / 2) return unexpected(std::string("invalid URL"));
  return from_record(record);
}

std::string_view Url::href() const { return href_; }

// Host-bearing origins are scheme "://" host(); host() already carries a non-default port, since
// the parser drops default ones. Every other scheme gives "null".
std::string Url::origin() const {
  const std::string_view s = scheme();
  // A blob URL's origin is that of the URL in its path, but only when that inner URL is http or
  // https.
  if (s == "blob") {
    auto inner = Url::parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return "null";
  }
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    std::string out(s);
    out += "://";
    out += host();
    return out;
  }
  return "null";
}

std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }

std::string_view Url::protocol() const { return std::string_view(href_).substr(0, scheme_end_ + 1); }

std::string_view Url::username() const {
  return std::string_view(href_).substr(username_begin_, username_end_ - username_begin_);
}

std::string_view Url::password() const {
  return std::string_view(href_).substr(password_begin_, password_end_ - password_begin_);
}

// When a port is present the host view runs through ":port"; e.g. "h:8080" rather than
// hostname()'s "h".
std::string_view Url::host() const {
  if (!has_host_) return {};
  const uint32_t end = port_end_ > port_begin_ ? port_end_ : host_end_;
  return std::string_view(href_).substr(host_begin_, end - host_begin_);
}

std::string_view Url::hostname() const {
  return std::string_view(href_).substr(host_begin_, host_end_ - host_begin_);
}

// Digits only, without the ":"; empty when the port is absent or equal to the scheme's default.
std::string_view Url::port() const {
  return std::string_view(href_).substr(port_begin_, port_end_ - port_begin_);
}

std::string_view Url::pathname() const {
  return std::string_view(href_).substr(path_begin_, path_end_ - path_begin_);
}

// A bare "?" counts as present for has_query() but gives an empty search(), so "a:?" and "a:"
// share search() "".
std::string_view Url::search() const {
  if (query_begin_ == kNone) return {};
  const uint32_t end = fragment_begin_ == kNone ? static_cast<uint32_t>(href_.size()) : fragment_begin_;
  if (end - query_begin_ <= 1) return {};
  return std::string_view(href_).substr(query_begin_, end - query_begin_);
}

// As with search(), a lone "#" gives an empty result while has_fragment() stays true.
std::string_view Url::hash() const {
  if (fragment_begin_ == kNone || href_.size() - fragment_begin_ <= 1) return {};
  return std::string_view(href_).substr(fragment_begin_);
}

// Starts one byte past the "?" and stops at the "#", or at the end of href_ when there is no
// fragment.
std::string_view Url::query() const {
  if (query_begin_ == kNone) return {};
  const uint32_t end = fragment_begin_ == kNone ? static_cast<uint32_t>(href_.size()) : fragment_begin_;
  return std::string_view(href_).substr(query_begin_ + 1, end - query_begin_ - 1);
}

std::string_view Url::fragment() const {
  if (fragment_begin_ == kNone) return {};
  return std::string_view(href_).substr(fragment_begin_ + 1);
}

}  // namespace runtime::url
