// The URL record and the basic URL parser behind Url, also used with a state
// override by the URL Pattern canonicalisation. Internal to the URL layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace runtime::url {
class Url;
}  // namespace runtime::url

namespace runtime::url::detail {

enum class EncodeSet : uint8_t { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo, kComponent };

// Appends the bytes of input, percent-encoding those in the set (every byte
// above 0x7E is in every set).
void percent_encode_append(std::string& out, std::string_view input, EncodeSet set);
std::string percent_decode(std::string_view input);

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialized
  std::optional<uint16_t> port;
  bool opaque_path = false;
  // An opaque path, or the list path serialized ("/a/b"; empty for no segment).
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const;
  bool includes_credentials() const { return !username.empty() || !password.empty(); }
};

enum class State : uint8_t {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kHostname,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

bool is_special_scheme(std::string_view scheme);
// The default port of a special scheme, or -1.
int default_port(std::string_view scheme);

// The basic URL parser. Without a state override, url must be a fresh record
// and is filled; with one, url is modified in place. Returns false on failure.
// Input must be valid UTF-8.
bool basic_parse(std::string_view input, const UrlRecord* base, UrlRecord& url,
                 std::optional<State> state_override = std::nullopt);

std::string serialize(const UrlRecord& url, bool exclude_fragment = false);

// The record of a parsed Url.
UrlRecord to_record(const Url& url);

// The host parser: the serialized host, or nothing on failure.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace runtime::url::detail
