// The basic URL parser's state machine and the URL serializer. The parser
// reads UTF-8 bytes: every code point it treats specially is ASCII, and
// percent-encoding a code point is percent-encoding its UTF-8 bytes.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/url/text.h"
#include "runtime/url/url_record.h"

namespace runtime::url::detail {

namespace {

using Table = std::array<bool, 256>;

// Builds each encode set as a lookup by byte. The sets nest: every set includes the one before it
// in this sequence, so each one only adds its own characters and returns at its level.
constexpr Table make_table(EncodeSet set) {
  Table t{};
  // The base set encodes C0 controls and every byte from 0x7F up, which percent-encodes every byte
  // of a non-ASCII code point.
  for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = c < 0x20 || c > 0x7E;
  auto add = [&t](std::string_view chars) {
    for (char c : chars) t[static_cast<unsigned char>(c)] = true;
  };
  // The fragment set is C0 plus its own five characters; it does not share the "#" that the
  // query-derived sets add next.
  if (set == EncodeSet::kC0Control) return t;
  if (set == EncodeSet::kFragment) {
    add(" \"<>`");
    return t;
  }
  // Query set: space, '"', '#', '<', '>'. Special schemes' queries also encode "'".
  add(" \"#<>");
  if (set == EncodeSet::kQuery) return t;
  if (set == EncodeSet::kSpecialQuery) {
    add("'");
    return t;
  }
  // Path set adds '?', '^', '`', '{', '}' to the query set, excluding "'", which only the
  // special-query set has.
  add("?^`{}");
  if (set == EncodeSet::kPath) return t;
  // The userinfo set adds these to the path set; the component set then adds "$%&+,".
  add("/:;=@[\\]|");
  if (set == EncodeSet::kUserinfo) return t;
  add("$%&+,");
  return t;
}

// Indexed by static_cast<size_t>(EncodeSet), so the order here must match the enumerators' values.
constexpr std::array<Table, 7> kTables = {
    make_table(EncodeSet::kC0Control),    make_table(EncodeSet::kFragment), make_table(EncodeSet::kQuery),
    make_table(EncodeSet::kSpecialQuery), make_table(EncodeSet::kPath),     make_table(EncodeSet::kUserinfo),
    make_table(EncodeSet::kComponent)};

constexpr char kHexUpper[] = "0123456789ABCDEF";

// Writes the byte as uppercase "%XX" when the table marks it, else as is; e.g. 0xE9 becomes "%E9"
// and ' ' in the path set becomes "%20".
inline void encode_byte(std::string& out, unsigned char c, const Table& table) {
  if (table[c]) {
    out += '%';
    out += kHexUpper[c >> 4];
    out += kHexUpper[c & 0xF];
  } else {
    out += static_cast<char>(c);
  }
}

// Accepts both "C:" and "C|"; the normalized form below accepts only ':'.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// A drive letter only counts when it is the whole string or is followed by '/', '\\', '?' or '#';
// "C:x" does not qualify.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Percent-encoded dots match case-insensitively, so "%2E" and "%2e" both count.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignore_ascii_case(s, "%2e"); }

// Covers every mix of '.' and "%2e" in two positions.
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignore_ascii_case(s, ".%2e") || equals_ignore_ascii_case(s, "%2e.") ||
         equals_ignore_ascii_case(s, "%2e%2e");
}

// The list path is kept serialized: "/seg1/seg2".
std::string_view first_segment(const std::string& path) {
  // Returns the text between the leading '/' and the next '/'; e.g. "/C:/x" gives "C:", and "/a"
  // gives "a".
  if (path.empty()) return {};
  const size_t end = path.find('/', 1);
  return std::string_view(path).substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

// Drops the last segment of the serialized path: "/a/b" becomes "/a", "/a" becomes "".
void shorten_path(UrlRecord& url) {
  if (url.path.empty()) return;
  // A file path holding only a normalized drive letter such as "/C:" is kept, so ".." cannot climb
  // above the drive.
  if (url.scheme == "file" && url.path.find('/', 1) == std::string::npos &&
      is_normalized_windows_drive_letter(first_segment(url.path))) {
    return;
  }
  url.path.erase(url.path.rfind('/'));
}

// Covers C0 controls and space, the bytes trimmed from both ends of the input.
bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

// Appends input to out, encoding each byte by the chosen table independently.
void percent_encode_append(std::string& out, std::string_view input, EncodeSet set) {
  const Table& table = kTables[static_cast<size_t>(set)];
  for (char c : input) encode_byte(out, static_cast<unsigned char>(c), table);
}

// Decodes "%XX" only when both following bytes are hex digits; any other '%' is copied literally,
// so "%4" and "%zz" pass through.
std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c == '%' && i + 2 < input.size() && is_ascii_hex_digit(static_cast<unsigned char>(input[i + 1])) &&
        is_ascii_hex_digit(static_cast<unsigned char>(input[i + 2]))) {
      out += static_cast<char>(hex_value(static_cast<unsigned char>(input[i + 1])) * 16 +
                               hex_value(static_cast<unsigned char>(input[i + 2])));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Special schemes are those with a default port, plus "file", which has none.
bool is_special_scheme(std::string_view s) { return default_port(s) != -1 || s == "file"; }

int default_port(std::string_view s) {
  if (s == "http" || s == "ws") return 80;
  if (s == "https" || s == "wss") return 443;
  if (s == "ftp") return 21;
  return -1;
}

bool UrlRecord::is_special() const { return is_special_scheme(scheme); }

// Runs the URL state machine over raw, filling url. With state_override it starts in that state on
// an existing record, edits one component, and returns true early when that component is done. It
// returns false on any failure; url may then hold partial changes.
bool basic_parse(std::string_view raw, const UrlRecord* base, UrlRecord& url,
                 std::optional<State> state_override) {
  std::string cleaned;
  std::string_view in = raw;
  // Trimming applies only to whole-URL parses; a setter's input keeps its leading and trailing
  // bytes.
  if (!state_override) {
    while (!in.empty() && is_c0_or_space(in.front())) in.remove_prefix(1);
    while (!in.empty() && is_c0_or_space(in.back())) in.remove_suffix(1);
  }
  bool has_tab_or_newline = false;
  for (char c : in) has_tab_or_newline = has_tab_or_newline || c == '\t' || c == '\n' || c == '\r';
  // Tabs and newlines are removed anywhere in the input; the copy is made only when one is
  // present, otherwise in still views raw.
  if (has_tab_or_newline) {
    cleaned.reserve(in.size());
    for (char c : in) {
      if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
    }
    in = cleaned;
  }

  // p indexes in; a state that sets --p makes the next pass reread the same byte in the new state,
  // and ++p skips one byte.
  State state = state_override ? *state_override : State::kSchemeStart;
  // Tracks whether the current scheme is special; it changes when the scheme is set, so it is
  // refreshed at each such point.
  bool special = url.is_special();
  std::string buffer;
  // at_sign_seen and password_token_seen persist across '@'s within the authority; inside_brackets
  // lets ':' stay part of an IPv6 host.
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  const auto size = static_cast<ptrdiff_t>(in.size());
  constexpr int kEof = -1;
  const Table& path_set = kTables[static_cast<size_t>(EncodeSet::kPath)];
  const Table& userinfo_set = kTables[static_cast<size_t>(EncodeSet::kUserinfo)];
  const Table& fragment_set = kTables[static_cast<size_t>(EncodeSet::kFragment)];
  const Table& c0_set = kTables[static_cast<size_t>(EncodeSet::kC0Control)];
  // A lambda because special can change mid-parse, e.g. once the relative state copies the base's
  // scheme.
  auto query_table = [&special] {
    return &kTables[static_cast<size_t>(special ? EncodeSet::kSpecialQuery : EncodeSet::kQuery)];
  };

  // The end of the run of bytes from p on that keep accepts; used to copy
  // ordinary text in one go.
  auto run_end = [&in, size](ptrdiff_t from, auto keep) {
    ptrdiff_t end = from;
    while (end < size && keep(static_cast<unsigned char>(in[static_cast<size_t>(end)]))) ++end;
    return end;
  };

  // One pass per byte, plus passes where c is kEof once p reaches the end.
  for (ptrdiff_t p = 0;; ++p) {
    const int c = p < size && p >= 0 ? static_cast<unsigned char>(in[static_cast<size_t>(p)]) : kEof;
    auto remaining = [&]() -> std::string_view {
      return p + 1 < size ? in.substr(static_cast<size_t>(p + 1)) : std::string_view();
    };
    switch (state) {
      case State::kSchemeStart:
        if (c != kEof && is_ascii_alpha(static_cast<char32_t>(c))) {
          buffer += ascii_lower(static_cast<char>(c));
          state = State::kScheme;
        } else if (!state_override) {
          state = State::kNoScheme;
          // No scheme letter: reread this byte as a relative reference.
          --p;
        } else {
          return false;
        }
        break;

      case State::kScheme:
        if (c != kEof &&
            (is_ascii_alphanumeric(static_cast<char32_t>(c)) || c == '+' || c == '-' || c == '.')) {
          buffer += ascii_lower(static_cast<char>(c));
        } else if (c == ':') {
          // A setter changing the scheme leaves the record untouched but still reports success
          // when special-ness would flip, when credentials or a port would meet "file", or when
          // leaving "file" with an empty host.
          if (state_override) {
            if (special != is_special_scheme(buffer)) return true;
            if ((url.includes_credentials() || url.port) && buffer == "file") return true;
            if (url.scheme == "file" && url.host && url.host->empty()) return true;
          }
          url.scheme = buffer;
          special = is_special_scheme(url.scheme);
          if (state_override) {
            // A setter that changes the scheme drops a port equal to the new scheme's default,
            // e.g. "http" with port 443 becoming "https".
            if (url.port && *url.port == default_port(url.scheme)) url.port.reset();
            return true;
          }
          buffer.clear();
          if (url.scheme == "file") {
            state = State::kFile;
          } else if (special && base && base->scheme == url.scheme) {
            state = State::kSpecialRelativeOrAuthority;
          } else if (special) {
            state = State::kSpecialAuthoritySlashes;
          } else if (remaining().starts_with('/')) {
            state = State::kPathOrAuthority;
            ++p;
          } else {
            // Anything else after the ':' is an opaque path, like "mailto:x".
            url.opaque_path = true;
            url.path.clear();
            state = State::kOpaquePath;
          }
        } else if (!state_override) {
          buffer.clear();
          state = State::kNoScheme;
          // The text is not a scheme after all: restart from byte 0 in no-scheme state, since the
          // loop's ++p turns -1 into 0.
          p = -1;
        } else {
          return false;
        }
        break;

      case State::kNoScheme:
        // A relative reference needs a base; against an opaque-path base only a fragment-only
        // reference like "#x" is allowed.
        if (base == nullptr || (base->opaque_path && c != '#')) return false;
        if (base->opaque_path && c == '#') {
          url.scheme = base->scheme;
          special = is_special_scheme(url.scheme);
          special = is_special_scheme(url.scheme);
          url.opaque_path = true;
          url.path = base->path;
          url.query = base->query;
          url.fragment = std::string();
          state = State::kFragment;
        } else if (base->scheme != "file") {
          state = State::kRelative;
          --p;
        } else {
          state = State::kFile;
          --p;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        // "//" after a special scheme that matches the base starts an authority; otherwise the
        // text is relative to the base.
        if (c == '/' && remaining().starts_with('/')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::kRelative;
          --p;
        }
        break;

      case State::kPathOrAuthority:
        if (c == '/') {
          state = State::kAuthority;
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kRelative:
        // The scheme always comes from the base; on kEof every other base component but the
        // fragment is copied as is.
        url.scheme = base->scheme;
        special = is_special_scheme(url.scheme);
        if (c == '/') {
          state = State::kRelativeSlash;
        } else if (special && c == '\\') {
          state = State::kRelativeSlash;
        } else {
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = std::string();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::kFragment;
          } else if (c != kEof) {
            url.query.reset();
            shorten_path(url);
            state = State::kPath;
            --p;
          }
        }
        break;

      case State::kRelativeSlash:
        // For special schemes '\\' acts as '/', so "\\\\h" reaches the authority like "//h".
        if (special && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::kAuthority;
        } else {
          // A single slash keeps only the base's authority; the path is rebuilt from this input.
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          state = State::kPath;
          --p;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        // Consumes "//" when present; otherwise the same byte is reread and any run of slashes is
        // skipped next.
        if (c == '/' && remaining().starts_with('/')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::kSpecialAuthorityIgnoreSlashes;
          --p;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        // Any number of '/' or '\\' is skipped before the authority.
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          --p;
        }
        break;

      case State::kAuthority:
        if (c == '@') {
          // Every '@' ends a userinfo chunk; a later one means the earlier '@' was literal text,
          // so it is kept as "%40", which the userinfo set leaves as is.
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          // The first ':' across all chunks splits username from password; later ':' bytes are
          // encoded into the password.
          for (char b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            encode_byte(password_token_seen ? url.password : url.username, static_cast<unsigned char>(b),
                        userinfo_set);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          // The host starts after the last '@'; "user@" with nothing after it fails.
          if (at_sign_seen && buffer.empty()) return false;
          // Rewinds to the start of the buffered text so the host state rereads it; e.g. "h/" with
          // the '/' at p rewinds to just before 'h'.
          p -= static_cast<ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::kHost;
        } else {
          // Copies the run up to the next delimiter at once instead of one byte per pass.
          const ptrdiff_t end = run_end(p, [special](unsigned char b) {
            return b != '@' && b != '/' && b != '?' && b != '#' && !(special && b == '\\');
          });
          buffer.append(in.substr(static_cast<size_t>(p), static_cast<size_t>(end - p)));
          p = end - 1;
        }
        break;

      case State::kHost:
      case State::kHostname:
        // File setters parse the host in the file-host state instead.
        if (state_override && url.scheme == "file") {
          --p;
          state = State::kFileHost;
        } else if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return false;
          if (state_override == State::kHostname) return false;
          // The second argument is true exactly for non-special schemes.
          auto host = parse_host(buffer, !special);
          if (!host) return false;
          url.host = std::move(*host);
          buffer.clear();
          state = State::kPort;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          --p;
          if (special && buffer.empty()) return false;
          if (state_override && buffer.empty() && (url.includes_credentials() || url.port)) return false;
          auto host = parse_host(buffer, !special);
          if (!host) return false;
          url.host = std::move(*host);
          buffer.clear();
          state = State::kPathStart;
          if (state_override) return true;
        } else if (c == '[' || c == ']') {
          // '[' opens and ']' closes an IPv6 literal; between them ':' is kept in the host.
          inside_brackets = c == '[';
          buffer += static_cast<char>(c);
        } else {
          // Stops at ':' too, so inside brackets end equals p and the branch below appends the
          // single ':'.
          const ptrdiff_t end = run_end(p, [special](unsigned char b) {
            return b != ':' && b != '/' && b != '?' && b != '#' && b != '[' && b != ']' &&
                   !(special && b == '\\');
          });
          if (end > p) {
            buffer.append(in.substr(static_cast<size_t>(p), static_cast<size_t>(end - p)));
            p = end - 1;
          } else {
            buffer += static_cast<char>(c);  // a ":" inside brackets
          }
        }
        break;

      case State::kPort:
        if (c != kEof && is_ascii_digit(static_cast<char32_t>(c))) {
          buffer += static_cast<char>(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\') ||
                   state_override) {
          if (!buffer.empty()) {
            // Checked digit by digit, so even very long digit runs fail as soon as the value
            // passes 65535 rather than wrapping.
            uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + static_cast<uint32_t>(d - '0');
              if (port > 65535) return false;
            }
            if (static_cast<int>(port) == default_port(url.scheme)) {
              url.port.reset();
            } else {
              url.port = static_cast<uint16_t>(port);
            }
            buffer.clear();
            if (state_override) return true;
          }
          // A port setter given no digits fails; a whole-URL parse with an empty port ("h:/")
          // keeps none.
          if (state_override) return false;
          state = State::kPathStart;
          --p;
        } else {
          return false;
        }
        break;

      case State::kFile:
        // Every file URL gets a host, empty when none is written.
        url.scheme = "file";
        special = true;
        url.host = std::string();
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else if (base && base->scheme == "file") {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = std::string();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::kFragment;
          } else if (c != kEof) {
            url.query.reset();
            if (!starts_with_windows_drive_letter(in.substr(static_cast<size_t>(p)))) {
              shorten_path(url);
            } else {
              url.path.clear();
            }
            state = State::kPath;
            --p;
          }
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
        } else {
          if (base && base->scheme == "file") {
            url.host = base->host;
            const std::string_view rest = p < size ? in.substr(static_cast<size_t>(p)) : std::string_view();
            if (!starts_with_windows_drive_letter(rest) && !base->opaque_path &&
                is_normalized_windows_drive_letter(first_segment(base->path))) {
              url.path += '/';
              url.path += first_segment(base->path);
            }
          }
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (!state_override && is_windows_drive_letter(buffer)) {
            state = State::kPath;
          } else if (buffer.empty()) {
            url.host = std::string();
            if (state_override) return true;
            state = State::kPathStart;
          } else {
            auto host = parse_host(buffer, !special);
            if (!host) return false;
            // "localhost" is stored as the empty host.
            if (*host == "localhost") host->clear();
            url.host = std::move(*host);
            if (state_override) return true;
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::kPathStart:
        // Special schemes always have a path; one leading slash is consumed here, or the byte is
        // reread as path text.
        if (special) {
          state = State::kPath;
          if (c != '/' && c != '\\') --p;
        } else if (!state_override && c == '?') {
          url.query = std::string();
          state = State::kQuery;
        } else if (!state_override && c == '#') {
          url.fragment = std::string();
          state = State::kFragment;
        } else if (c != kEof) {
          state = State::kPath;
          if (c != '/') --p;
        } else if (state_override && !url.host) {
          url.path += '/';
        }
        break;

      case State::kPath:
        // With a state override, '?' and '#' are not delimiters; they fall to the encoding branch
        // and become "%3F" and "%23".
        if (c == kEof || c == '/' || (special && c == '\\') || (!state_override && (c == '?' || c == '#'))) {
          const bool slash = c == '/' || (special && c == '\\');
          // ".." drops the last segment, and a final ".." or "." leaves a trailing slash:
          // "/a/b/.." becomes "/a/", while "/a/b/../c" becomes "/a/c".
          if (is_double_dot(buffer)) {
            shorten_path(url);
            if (!slash) url.path += '/';
          } else if (is_single_dot(buffer) && !slash) {
            url.path += '/';
          } else if (!is_single_dot(buffer)) {
            // The first file segment "C|" is normalized to "C:".
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
            url.path += '/';
            url.path += buffer;
          }
          buffer.clear();
          if (c == '?') {
            url.query = std::string();
            state = State::kQuery;
          }
          if (c == '#') {
            url.fragment = std::string();
            state = State::kFragment;
          }
        } else {
          // Bytes outside the path set are copied in a run; '?', '#' and non-ASCII bytes are in
          // the set and go through the byte-at-a-time branch.
          const ptrdiff_t end = run_end(p, [&path_set, special](unsigned char b) {
            return !path_set[b] && b != '/' && !(special && b == '\\');
          });
          if (end > p) {
            buffer.append(in.substr(static_cast<size_t>(p), static_cast<size_t>(end - p)));
            p = end - 1;
          } else {
            encode_byte(buffer, static_cast<unsigned char>(c), path_set);
          }
        }
        break;

      case State::kOpaquePath:
        if (c == '?') {
          url.query = std::string();
          state = State::kQuery;
        } else if (c == '#') {
          url.fragment = std::string();
          state = State::kFragment;
        } else if (c == ' ') {
          const std::string_view rest = remaining();
          url.path += (rest.starts_with('?') || rest.starts_with('#')) ? "%20" : " ";
        } else if (c != kEof) {
          encode_byte(url.path, static_cast<unsigned char>(c), c0_set);
        }
        break;

      case State::kQuery:
        // Always UTF-8, so each byte is encoded as it comes.
        if (!url.query) url.query = std::string();
        if (c == '#' && !state_override) {
          url.fragment = std::string();
          state = State::kFragment;
        } else if (c != kEof) {
          // With a state override, '#' is in the query set and so is encoded rather than starting
          // a fragment.
          const Table& table = *query_table();
          const ptrdiff_t end = run_end(p, [&table](unsigned char b) { return !table[b] && b != '#'; });
          if (end > p) {
            url.query->append(in.substr(static_cast<size_t>(p), static_cast<size_t>(end - p)));
            p = end - 1;
          } else {
            encode_byte(*url.query, static_cast<unsigned char>(c), table);
          }
        }
        break;

      case State::kFragment:
        if (c != kEof) {
          if (!url.fragment) url.fragment = std::string();
          // Everything to the end belongs to the fragment; only the fragment set's bytes are
          // encoded.
          const ptrdiff_t end = run_end(p, [&fragment_set](unsigned char b) { return !fragment_set[b]; });
          if (end > p) {
            url.fragment->append(in.substr(static_cast<size_t>(p), static_cast<size_t>(end - p)));
            p = end - 1;
          } else {
            encode_byte(*url.fragment, static_cast<unsigned char>(c), fragment_set);
          }
        }
        break;
    }
    // Stops after the kEof pass; a state that rewound p past the end gets another kEof pass in its
    // new state.
    if (p >= size) break;
  }
  return true;
}

// Writes the record in the same layout as from_record; exclude_fragment leaves off "#" and the
// fragment.
std::string serialize(const UrlRecord& url, bool exclude_fragment) {
  std::string out;
  out.reserve(url.scheme.size() + url.path.size() + 32);
  out += url.scheme;
  out += ':';
  if (url.host) {
    out += "//";
    if (url.includes_credentials()) {
      out += url.username;
      if (!url.password.empty()) {
        out += ':';
        out += url.password;
      }
      out += '@';
    }
    out += *url.host;
    if (url.port) {
      out += ':';
      out += std::to_string(*url.port);
    }
  }
  // The same "/." guard as from_record keeps a hostless "//x" path from reading back as an
  // authority.
  if (!url.host && !url.opaque_path && url.path.size() > 1 && url.path[0] == '/' && url.path[1] == '/')
    out += "/.";
  out += url.path;
  if (url.query) {
    out += '?';
    out += *url.query;
  }
  if (!exclude_fragment && url.fragment) {
    out += '#';
    out += *url.fragment;
  }
  return out;
}

}  // namespace runtime::url::detail
