/*
 * Builds URL patterns and matches URLs against them. The canonicalisation callbacks pass each
 * piece through the basic URL parser with a state override. compile_component turns a component
 * string into either a plain head/tail comparison or a compiled regular expression.
 * UrlPattern::create processes the init dictionary, fills absent members with "*", and compiles
 * the eight components in a fixed order into shared PatternData; the protocol must be compiled
 * before the pathname, because the pathname's encoder and options depend on whether that compiled
 * protocol matches a special scheme. test and exec reduce the input to eight strings, through
 * process_init in URL mode or Url::parse, and match each against the component at the same index;
 * exec also collects the groups.
 */
#include "runtime/url/url_pattern.h"

#include <array>

#include "runtime/url/text.h"
#include "runtime/url/url_pattern_internal.h"
#include "runtime/url/url_record.h"

namespace runtime::url {

namespace detail {

namespace {

using Result = Expected<std::string, std::string>;

// Formats the shared error text; for example invalid("port", "x") yields: invalid port "x".
Result invalid(std::string_view what, std::string_view value) {
  return unexpected("invalid " + std::string(what) + " \"" + std::string(value) + "\"");
}

Result canonicalize_username(std::string_view value) {
  std::string out;
  // Percent-encodes with the userinfo set and cannot fail; the password is canonicalised by this
  // same function.
  percent_encode_append(out, value, EncodeSet::kUserinfo);
  return out;
}

Result canonicalize_hostname(std::string_view value) {
  // Empty input skips parsing and stays empty.
  if (value.empty()) return std::string();
  // A special scheme, so that the host goes through domain to ASCII as the
  // standard's data expects.
  UrlRecord dummy;
  dummy.scheme = "https";
  if (!basic_parse(value, nullptr, dummy, State::kHostname)) return invalid("hostname", value);
  // A successful parse that left no host yields the empty string.
  return dummy.host ? *dummy.host : std::string();
}

// Accepts only hex digits, brackets and colons and lowercases them, so "[::AB]" becomes "[::ab]";
// any other byte rejects the whole value.
Result canonicalize_ipv6_hostname(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (!is_ascii_hex_digit(static_cast<unsigned char>(c)) && c != '[' && c != ']' && c != ':') {
      return invalid("hostname", value);
    }
    out += ascii_lower(c);
  }
  return out;
}

Expected<std::string, std::string> canonicalize_port_for(std::string_view value,
                                                         const std::string* protocol) {
  if (value.empty()) return std::string();
  UrlRecord dummy;
  // With a protocol, the dummy carries that scheme into the port state, where the WHATWG parser
  // drops the scheme's default port and leaves dummy.port empty.
  if (protocol) dummy.scheme = *protocol;
  if (!basic_parse(value, nullptr, dummy, State::kPort)) return invalid("port", value);
  // The port is re-serialized from the parsed number, so an empty optional after a successful
  // parse gives "".
  return dummy.port ? std::to_string(*dummy.port) : std::string();
}

// With no scheme, no port counts as a default port and every valid number is kept.
Result canonicalize_port(std::string_view value) { return canonicalize_port_for(value, nullptr); }

Result canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value[0] == '/';
  // Without a leading slash, the value is parsed as "/-" plus the value so that the path-start
  // state sees an absolute path and "-" shields a leading dot segment: "../a" becomes "/-../a",
  // whose first segment "-.." is not resolved away, and erasing two bytes gives back "../a".
  std::string modified = leading_slash ? "" : "/-";
  modified += value;
  UrlRecord dummy;
  if (!basic_parse(modified, nullptr, dummy, State::kPathStart)) return invalid("pathname", value);
  std::string result = std::move(dummy.path);
  // Removes only the "/-" prefix added above, and at most two bytes if the path came out shorter.
  if (!leading_slash) result.erase(0, std::min<size_t>(2, result.size()));
  return result;
}

Result canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord dummy;
  // Marks the dummy as opaque so that the opaque-path state appends to path instead of splitting
  // segments.
  dummy.opaque_path = true;
  if (!basic_parse(value, nullptr, dummy, State::kOpaquePath)) return invalid("pathname", value);
  return std::move(dummy.path);
}

Result canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord dummy;
  // The query must exist before the query state appends to it; it is then moved out as the result.
  dummy.query = std::string();
  if (!basic_parse(value, nullptr, dummy, State::kQuery)) return invalid("search", value);
  return std::move(*dummy.query);
}

Result canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord dummy;
  // As for the query, the fragment must exist before the fragment state appends to it.
  dummy.fragment = std::string();
  if (!basic_parse(value, nullptr, dummy, State::kFragment)) return invalid("hash", value);
  return std::move(*dummy.fragment);
}

// Scans for LF, CR and two three-byte sequences that start with 0xE2 0x80. The bound i + 2 < size
// keeps the lookahead inside the view. A plain wildcard rejects such text so that it agrees with a
// ".*" regular expression without the dotAll flag.
bool has_line_terminator(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\n' || c == '\r') return true;
    if (c == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
      return true;
    }
  }
  return false;
}

}  // namespace

Result canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  // A valid scheme parses to itself, lowercased.
  bool scheme_syntax = is_ascii_alpha(static_cast<unsigned char>(value[0]));
  for (char c : value) {
    scheme_syntax = scheme_syntax && (is_ascii_alphanumeric(static_cast<unsigned char>(c)) || c == '+' ||
                                      c == '-' || c == '.');
  }
  // A valid scheme is only lowercased, so "HTTP" gives "http" without running the parser.
  if (scheme_syntax) {
    std::string scheme(value);
    for (char& c : scheme) c = ascii_lower(c);
    return scheme;
  }
  UrlRecord dummy;
  std::string input(value);
  // Any other text is parsed as the start of a full URL, and only the resulting scheme is kept.
  input += "://dummy.test";
  if (!basic_parse(input, nullptr, dummy)) return invalid("protocol", value);
  return std::move(dummy.scheme);
}

// Uses one of three modes. Fixed text is compared for equality. A single wildcard is matched as
// prefix head, suffix tail and the middle as the only group. Anything else runs the compiled
// regex. On a match, groups are always cleared first, so fixed text yields no groups.
bool Component::match(std::string_view input, Groups* groups) const {
  if (plain) {
    if (!wildcard) {
      if (input != head) return false;
      if (groups) groups->clear();
      return true;
    }
    // The length check keeps head and tail from overlapping: with head "ab" and tail "ba", input
    // "aba" starts and ends correctly but is 3 bytes against 4 needed.
    if (input.size() < head.size() + tail.size() || !input.starts_with(head) || !input.ends_with(tail)) {
      return false;
    }
    // For head "/a/" and tail ".js", input "/a/x.js" gives middle "x", stored under the wildcard's
    // single name.
    const std::string_view middle = input.substr(head.size(), input.size() - head.size() - tail.size());
    if (has_line_terminator(middle)) return false;
    if (groups) {
      groups->clear();
      groups->emplace_back(names.front(), std::string(middle));
    }
    return true;
  }
  std::vector<std::optional<std::string>> captures;
  auto matched = regex->exec(input, groups ? &captures : nullptr);
  // An exec error and a failed match are both reported as no match.
  if (!matched || !*matched) return false;
  if (groups) {
    groups->clear();
    // Names are paired with captures by index, stopping at the shorter list.
    for (size_t i = 0; i < names.size() && i < captures.size(); ++i)
      groups->emplace_back(names[i], captures[i]);
  }
  return true;
}

Expected<Component, std::string> compile_component(std::string_view input, EncodingCallback encode,
                                                   const PatternOptions& options) {
  Component component;
  if (input == "*") {
    // The full wildcard, the most common component, needs no parsing.
    component.pattern = "*";
    // "0" is the name of the first unnamed wildcard group, so exec reports the whole input under
    // "0".
    component.names = {"0"};
    component.plain = component.wildcard = true;
    return component;
  }
  // Scans for any pattern-syntax character; without one, the whole string is fixed text and needs
  // no parsing.
  bool only_chars = true;
  for (char ch : input) {
    only_chars = only_chars && ch != '*' && ch != '+' && ch != '?' && ch != ':' && ch != '{' && ch != '}' &&
                 ch != '(' && ch != ')' && ch != '\\';
  }
  // Plain matching compares bytes exactly, so ignore_case always forces the regex path. The empty
  // string gives an empty head, which matches only empty input.
  if (only_chars && !options.ignore_case) {
    // Only "char" tokens: one fixed-text part (none for the empty string).
    auto value = encode(input);
    if (!value) return unexpected(value.error());
    component.pattern = escape_pattern_string(*value);
    component.head = std::move(*value);
    component.plain = true;
    return component;
  }
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return unexpected(parts.error());
  size_t wildcards = 0;
  // Modifiers, named groups, regexp parts and more than one full wildcard each disqualify plain
  // matching.
  bool plain = !options.ignore_case;
  for (const Part& part : *parts) {
    if (part.type == PartType::kRegexp) component.has_regexp_groups = true;
    if (part.modifier != PartModifier::kNone) plain = false;
    if (part.type == PartType::kFullWildcard) {
      ++wildcards;
    } else if (part.type != PartType::kFixedText) {
      plain = false;
    }
  }
  component.pattern = generate_pattern_string(*parts, options);
  if (plain && wildcards <= 1) {
    component.plain = true;
    // Text collects into head until the wildcard and into tail afterwards. Fixed parts "/a", then
    // a wildcard with prefix "/", then fixed ".js" give head "/a/" and tail ".js".
    std::string* text = &component.head;
    for (const Part& part : *parts) {
      if (part.type == PartType::kFixedText) {
        *text += part.value;
        continue;
      }
      component.wildcard = true;
      component.names.push_back(part.name);
      *text += part.prefix;
      text = &component.tail;
      *text += part.suffix;
    }
    return component;
  }
  // generate_regular_expression also fills component.names, in the same order as the capture
  // groups.
  const std::string expression = generate_regular_expression(*parts, options, &component.names);
  auto regex = Regex::compile(expression, options.ignore_case);
  if (!regex) return unexpected(regex.error());
  component.regex = std::move(*regex);
  return component;
}

// Tests each special scheme against the compiled protocol, so a pattern such as "http*" also
// counts as special.
bool matches_special_scheme(const Component& protocol) {
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol.match(scheme, nullptr)) return true;
  }
  return false;
}

}  // namespace detail

namespace {

using detail::Component;
using detail::PatternOptions;

enum class InitType { kPattern, kUrl };

// Indices into PatternData::components, in the order the struct documents; test, exec and the
// accessors all rely on it.
constexpr size_t kProtocol = 0, kUsername = 1, kPassword = 2, kHostname = 3, kPort = 4, kPathname = 5,
                 kSearch = 6, kHash = 7;

std::string process_base_string(std::string_view input, InitType type) {
  // In pattern mode, base URL strings are escaped so that their characters match literally rather
  // than as pattern syntax.
  if (type != InitType::kPattern) return std::string(input);
  return detail::escape_pattern_string(input);
}

bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::kUrl) return false;
  if (input.size() < 2) return false;
  // In pattern mode, an escaped slash "\/" or a group opening "{/" also starts an absolute
  // pathname.
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string strip_prefix(const std::string& value, char c) {
  return !value.empty() && value.front() == c ? value.substr(1) : value;
}

// The standard's "process a URLPatternInit", starting from an empty result
// (what create and match both do).
Expected<UrlPatternInit, std::string> process_init(const UrlPatternInit& init, InitType type) {
  UrlPatternInit result;
  if (type == InitType::kUrl) {
    // In URL mode every member starts as "", so match_strings can dereference all eight. Pattern
    // mode leaves them absent for create to fill with "*".
    result.protocol = result.username = result.password = result.hostname = result.port = result.pathname =
        result.search = result.hash = "";
  }
  std::optional<detail::UrlRecord> base;
  if (init.base_url) {
    auto parsed = Url::parse(*init.base_url);
    if (!parsed) return unexpected("invalid base URL \"" + *init.base_url + "\"");
    base = detail::to_record(*parsed);
    const bool p = init.protocol.has_value(), h = init.hostname.has_value(), o = init.port.has_value(),
               pa = init.pathname.has_value(), s = init.search.has_value(), u = init.username.has_value();
    if (!p) result.protocol = process_base_string(base->scheme, type);
    // Credentials come from the base only when matching URLs; patterns never inherit them.
    if (type != InitType::kPattern && !p && !h && !o && !u) {
      result.username = process_base_string(base->username, type);
    }
    if (type != InitType::kPattern && !p && !h && !o && !u && !init.password) {
      result.password = process_base_string(base->password, type);
    }
    if (!p && !h) result.hostname = process_base_string(base->host ? *base->host : "", type);
    if (!p && !h && !o) result.port = base->port ? std::to_string(*base->port) : "";
    if (!p && !h && !o && !pa) result.pathname = process_base_string(base->path, type);
    if (!p && !h && !o && !pa && !s) result.search = process_base_string(base->query.value_or(""), type);
    if (!p && !h && !o && !pa && !s && !init.hash) {
      result.hash = process_base_string(base->fragment.value_or(""), type);
    }
  }
  const bool url = type == InitType::kUrl;
  // Pattern mode stores the raw text, since it is canonicalised later per part; URL mode stores
  // the canonical form, and a failure becomes the error returned below.
  auto apply = [url](const std::string& value, detail::EncodingCallback canonicalize,
                     std::optional<std::string>& out) -> bool {
    if (!url) {
      out = value;
      return true;
    }
    auto canonical = canonicalize(value);
    if (!canonical) return false;
    out = std::move(*canonical);
    return true;
  };
  if (init.protocol) {
    std::string stripped = *init.protocol;
    // Drops one trailing colon, so "https:" is treated as "https".
    if (!stripped.empty() && stripped.back() == ':') stripped.pop_back();
    if (!apply(stripped, detail::canonicalize_protocol, result.protocol))
      return unexpected(std::string("invalid protocol"));
  }
  if (init.username && !apply(*init.username, detail::canonicalize_username, result.username)) {
    return unexpected(std::string("invalid username"));
  }
  if (init.password && !apply(*init.password, detail::canonicalize_username, result.password)) {
    return unexpected(std::string("invalid password"));
  }
  if (init.hostname && !apply(*init.hostname, detail::canonicalize_hostname, result.hostname)) {
    return unexpected(std::string("invalid hostname"));
  }
  if (init.port) {
    if (!url) {
      result.port = *init.port;
    } else {
      // Uses the protocol as given or as inherited from the base, so a default port can be dropped
      // against it.
      auto port = detail::canonicalize_port_for(*init.port, result.protocol ? &*result.protocol : nullptr);
      if (!port) return unexpected(port.error());
      result.port = std::move(*port);
    }
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname is resolved against the base path up to its last slash: base "/a/b" and
    // "c" give "/a/c". A base path without a slash leaves it unchanged.
    if (base && !base->opaque_path && !is_absolute_pathname(pathname, type)) {
      const std::string base_path = process_base_string(base->path, type);
      const size_t slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    if (!url) {
      result.pathname = std::move(pathname);
    } else {
      const std::string protocol = result.protocol.value_or("");
      // An empty or special protocol gets hierarchical path canonicalisation; any other gets
      // opaque.
      auto canonical = protocol.empty() || detail::is_special_scheme(protocol)
                           ? detail::canonicalize_pathname(pathname)
                           : detail::canonicalize_opaque_pathname(pathname);
      if (!canonical) return unexpected(canonical.error());
      result.pathname = std::move(*canonical);
    }
  }
  if (init.search && !apply(strip_prefix(*init.search, '?'), detail::canonicalize_search, result.search)) {
    return unexpected(std::string("invalid search"));
  }
  if (init.hash && !apply(strip_prefix(*init.hash, '#'), detail::canonicalize_hash, result.hash)) {
    return unexpected(std::string("invalid hash"));
  }
  return result;
}

bool hostname_is_ipv6(std::string_view input) {
  if (input.size() < 2) return false;
  // Also recognises a bracket escaped with "\" or opened inside a "{" group.
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// Replaces ill-formed UTF-8 the way a USVString conversion does.
std::string usv(std::string_view text) {
  return detail::is_valid_utf8(text) ? std::string(text) : detail::repair_utf8(text);
}

UrlPatternInit usv(const UrlPatternInit& init) {
  // Members absent in init stay absent in the copy; present ones are repaired.
  UrlPatternInit out;
  auto copy = [](const std::optional<std::string>& in, std::optional<std::string>& to) {
    if (in) to = usv(*in);
  };
  copy(init.protocol, out.protocol);
  copy(init.username, out.username);
  copy(init.password, out.password);
  copy(init.hostname, out.hostname);
  copy(init.port, out.port);
  copy(init.pathname, out.pathname);
  copy(init.search, out.search);
  copy(init.hash, out.hash);
  copy(init.base_url, out.base_url);
  return out;
}

}  // namespace

Expected<UrlPattern, std::string> UrlPattern::create(std::string_view input,
                                                     std::optional<std::string_view> base_url,
                                                     UrlPatternOptions options) {
  auto init = parse_constructor_string(usv(input));
  if (!init) return unexpected(init.error());
  // A pattern without a protocol is relative and is refused unless a base URL supplies one. The
  // error quotes the caller's unrepaired input.
  if (!base_url && !init->protocol) {
    return unexpected("a relative pattern needs a base URL: \"" + std::string(input) + "\"");
  }
  if (base_url) init->base_url = usv(*base_url);
  return create(*init, options);
}

Expected<UrlPattern, std::string> UrlPattern::create(const UrlPatternInit& raw_init,
                                                     UrlPatternOptions options) {
  bool valid = true;
  for (const auto* field :
       {&raw_init.protocol, &raw_init.username, &raw_init.password, &raw_init.hostname, &raw_init.port,
        &raw_init.pathname, &raw_init.search, &raw_init.hash, &raw_init.base_url}) {
    valid = valid && (!*field || detail::is_valid_utf8(**field));
  }
  // Only when some member is ill-formed is a repaired copy made; otherwise raw_init is used
  // directly.
  auto processed =
      valid ? process_init(raw_init, InitType::kPattern) : process_init(usv(raw_init), InitType::kPattern);
  if (!processed) return unexpected(processed.error());
  UrlPatternInit& init = *processed;
  for (auto* field : {&init.protocol, &init.username, &init.password, &init.hostname, &init.port,
                      &init.pathname, &init.search, &init.hash}) {
    // Every member left absent matches anything.
    if (!*field) *field = "*";
  }
  // Drops a special scheme's default port, so "https" with "443" compiles to an empty port. A
  // protocol such as "*" is not special and keeps its port.
  if (detail::is_special_scheme(*init.protocol) &&
      *init.port == std::to_string(detail::default_port(*init.protocol))) {
    init.port = "";
  }
  auto data = std::make_shared<detail::PatternData>();
  auto& c = data->components;
  const PatternOptions defaults;
  // The hostname uses "." where the pathname uses "/", and it does not take options.ignore_case.
  const PatternOptions hostname_options{".", "", false};
  auto compile = [&c](size_t index, const std::string& input, detail::EncodingCallback encode,
                      const PatternOptions& component_options) -> Status {
    auto component = detail::compile_component(input, encode, component_options);
    if (!component) return unexpected(component.error());
    c[index] = std::move(*component);
    return {};
  };
  // Each compile runs only while status is good, so the first failure skips the rest and is
  // returned.
  Status status = compile(kProtocol, *init.protocol, detail::canonicalize_protocol, defaults);
  if (status) status = compile(kUsername, *init.username, detail::canonicalize_username, defaults);
  if (status) status = compile(kPassword, *init.password, detail::canonicalize_username, defaults);
  if (status) {
    status = compile(
        kHostname, *init.hostname,
        hostname_is_ipv6(*init.hostname) ? detail::canonicalize_ipv6_hostname : detail::canonicalize_hostname,
        hostname_options);
  }
  if (status) status = compile(kPort, *init.port, detail::canonicalize_port, defaults);
  const PatternOptions compile_options{"", "", options.ignore_case};
  if (status) {
    // Reads the protocol compiled just above; a special scheme gets "/"-delimited pathname parsing
    // and hierarchical canonicalisation.
    if (detail::matches_special_scheme(c[kProtocol])) {
      status = compile(kPathname, *init.pathname, detail::canonicalize_pathname,
                       PatternOptions{"/", "/", options.ignore_case});
    } else {
      status = compile(kPathname, *init.pathname, detail::canonicalize_opaque_pathname, compile_options);
    }
  }
  if (status) status = compile(kSearch, *init.search, detail::canonicalize_search, compile_options);
  if (status) status = compile(kHash, *init.hash, detail::canonicalize_hash, compile_options);
  if (!status) return unexpected(status.error());
  UrlPattern pattern;
  // data_ is set only after all eight components compiled, so a returned pattern is always
  // complete.
  pattern.data_ = std::move(data);
  return pattern;
}

namespace {

// The eight component strings of a match input; nothing when it cannot match.
std::optional<std::array<std::string, 8>> match_strings(const UrlPatternInput& input,
                                                        std::optional<std::string_view> base_url) {
  std::array<std::string, 8> values;
  if (const auto* init = std::get_if<UrlPatternInit>(&input)) {
    // Callers reject a base URL together with a dictionary before this, so process_init in URL
    // mode sees only the dictionary.
    auto applied = process_init(usv(*init), InitType::kUrl);
    if (!applied) return std::nullopt;
    values = {*applied->protocol, *applied->username, *applied->password, *applied->hostname,
              *applied->port,     *applied->pathname, *applied->search,   *applied->hash};
    return values;
  }
  std::optional<Url> base;
  if (base_url) {
    auto parsed = Url::parse(*base_url);
    if (!parsed) return std::nullopt;
    base = std::move(*parsed);
  }
  // A URL string is resolved against the optional base; a parse failure of either string means no
  // match rather than an error.
  auto url = Url::parse(std::get<std::string>(input), base ? &*base : nullptr);
  if (!url) return std::nullopt;
  values = {std::string(url->scheme()),   std::string(url->username()), std::string(url->password()),
            std::string(url->hostname()), std::string(url->port()),     std::string(url->pathname()),
            std::string(url->query()),    std::string(url->fragment())};
  return values;
}

}  // namespace

Expected<bool, std::string> UrlPattern::test(const UrlPatternInput& input,
                                             std::optional<std::string_view> base_url) const {
  if (std::holds_alternative<UrlPatternInit>(input) && base_url) {
    return unexpected(std::string("a base URL cannot go with a component dictionary"));
  }
  // Strings take the parsed-Url overload below; a bad URL or base yields false, not an error.
  if (const auto* text = std::get_if<std::string>(&input)) {
    std::optional<Url> base;
    if (base_url) {
      auto parsed = Url::parse(*base_url);
      if (!parsed) return false;
      base = std::move(*parsed);
    }
    auto url = Url::parse(*text, base ? &*base : nullptr);
    return url && test(*url);
  }
  // Only dictionaries reach this point, because strings returned above.
  auto values = match_strings(input, base_url);
  if (!values) return false;
  for (size_t i = 0; i < 8; ++i) {
    if (!data_->components[i].match((*values)[i], nullptr)) return false;
  }
  return true;
}

Expected<std::optional<UrlPatternResult>, std::string> UrlPattern::exec(
    const UrlPatternInput& input, std::optional<std::string_view> base_url) const {
  if (std::holds_alternative<UrlPatternInit>(input) && base_url) {
    return unexpected(std::string("a base URL cannot go with a component dictionary"));
  }
  auto values = match_strings(input, base_url);
  // Input that cannot be turned into strings is a non-match, reported as an empty optional.
  if (!values) return std::optional<UrlPatternResult>();
  UrlPatternResult result;
  UrlPatternComponentResult* outs[8] = {&result.protocol, &result.username, &result.password,
                                        &result.hostname, &result.port,     &result.pathname,
                                        &result.search,   &result.hash};
  for (size_t i = 0; i < 8; ++i) {
    // Stops at the first failing component; groups gathered for earlier ones are dropped along
    // with result.
    if (!data_->components[i].match((*values)[i], &outs[i]->groups)) return std::optional<UrlPatternResult>();
    // The component string is moved only after match has read it.
    outs[i]->input = std::move((*values)[i]);
  }
  // inputs always holds the input first and then, when given, the base URL string.
  result.inputs.push_back(input);
  if (base_url) result.inputs.emplace_back(std::string(*base_url));
  return std::optional<UrlPatternResult>(std::move(result));
}

bool UrlPattern::test(const Url& url) const {
  const auto& c = data_->components;
  // All eight must match, so the order of checks changes only how soon a mismatch stops the chain.
  return c[kProtocol].match(url.scheme(), nullptr) && c[kHostname].match(url.hostname(), nullptr) &&
         c[kPathname].match(url.pathname(), nullptr) && c[kPort].match(url.port(), nullptr) &&
         c[kUsername].match(url.username(), nullptr) && c[kPassword].match(url.password(), nullptr) &&
         c[kSearch].match(url.query(), nullptr) && c[kHash].match(url.fragment(), nullptr);
}

// Each accessor returns the pattern string generated when that component was compiled, including
// "*" for members left absent.
const std::string& UrlPattern::protocol() const { return data_->components[kProtocol].pattern; }
const std::string& UrlPattern::username() const { return data_->components[kUsername].pattern; }
const std::string& UrlPattern::password() const { return data_->components[kPassword].pattern; }
const std::string& UrlPattern::hostname() const { return data_->components[kHostname].pattern; }
const std::string& UrlPattern::port() const { return data_->components[kPort].pattern; }
const std::string& UrlPattern::pathname() const { return data_->components[kPathname].pattern; }
const std::string& UrlPattern::search() const { return data_->components[kSearch].pattern; }
const std::string& UrlPattern::hash() const { return data_->components[kHash].pattern; }

// True when any component contains a regexp part, whether or not that component is matched by
// regex.
bool UrlPattern::has_regexp_groups() const {
  for (const Component& component : data_->components) {
    if (component.has_regexp_groups) return true;
  }
  return false;
}

// True when any component needs its compiled regex rather than plain comparison.
bool UrlPattern::uses_regular_expression() const {
  for (const Component& component : data_->components) {
    if (!component.plain) return true;
  }
  return false;
}

}  // namespace runtime::url
