// The URL Pattern constructor-string parser: splits a pattern string such as
// "https://example.com/*" into its components without compiling them.
#include "runtime/url/text.h"
#include "runtime/url/url_pattern.h"
#include "runtime/url/url_pattern_internal.h"

namespace runtime::url {

namespace {

using detail::Token;
using detail::TokenType;

// States follow the URL components in order; kAuthority and kInit only decide where to re-read
// from.
enum class ParseState : uint8_t {
  kInit,
  kProtocol,
  kAuthority,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kDone,
};

// A token-driven state machine. index_ walks the tokens, and component_start_ marks where the
// current component began. Each state change copies the input text between the two into result_.
class ConstructorStringParser {
 public:
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  // increment_ is reset to 1 on every round. rewind() and change_state() set it to 0, so the loop
  // re-reads from the new index instead of skipping a token.
  Expected<UrlPatternInit, std::string> run() {
    while (index_ < tokens_.size()) {
      increment_ = 1;
      if (tokens_[index_].type == TokenType::kEnd) {
        // Reaching the end still in kInit means no protocol ':' was found. The whole string is
        // then re-read from its start as a relative pattern: a hash if it opens with '#', a search
        // with '?', otherwise a pathname, e.g. "/foo?x" gives pathname "/foo" and search "x".
        if (state_ == ParseState::kInit) {
          rewind();
          if (is_hash_prefix()) {
            change_state(ParseState::kHash, 1);
          } else if (is_search_prefix()) {
            change_state(ParseState::kSearch, 1);
          } else {
            change_state(ParseState::kPathname, 0);
          }
          index_ += increment_;
          continue;
        }
        // An authority that never met '@', '/', '?' or '#' is re-read from its start as a
        // hostname.
        if (state_ == ParseState::kAuthority) {
          rewind_and_set_state(ParseState::kHostname);
          index_ += increment_;
          continue;
        }
        change_state(ParseState::kDone, 0);
        break;
      }
      // Tokens inside a {...} group never end a component; only the group's closing token reaches
      // the state switch.
      if (tokens_[index_].type == TokenType::kOpen) {
        ++group_depth_;
        index_ += increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (tokens_[index_].type == TokenType::kClose) {
          --group_depth_;
        } else {
          index_ += increment_;
          continue;
        }
      }
      switch (state_) {
        case ParseState::kInit:
          // A ':' outside a group means the string has a protocol, so the scan restarts from the
          // first token in kProtocol.
          if (is_non_special_pattern_char(index_, ':')) rewind_and_set_state(ParseState::kProtocol);
          break;
        case ParseState::kProtocol:
          if (is_non_special_pattern_char(index_, ':')) {
            if (!compute_protocol_matches_special_scheme()) return unexpected(error_);
            ParseState next = ParseState::kPathname;
            size_t skip = 1;
            if (next_is_authority_slashes()) {
              next = ParseState::kAuthority;
              skip = 3;
            } else if (protocol_matches_special_scheme_) {
              next = ParseState::kAuthority;
            }
            change_state(next, skip);
          }
          break;
        case ParseState::kAuthority:
          // An '@' shows the authority has user info, so it is re-read from its start as a
          // username. Otherwise the first '/', '?' or '#' shows it is a bare host.
          if (is_non_special_pattern_char(index_, '@')) {
            rewind_and_set_state(ParseState::kUsername);
          } else if (is_non_special_pattern_char(index_, '/') || is_search_prefix() || is_hash_prefix()) {
            rewind_and_set_state(ParseState::kHostname);
          }
          break;
        case ParseState::kUsername:
          if (is_non_special_pattern_char(index_, ':')) {
            change_state(ParseState::kPassword, 1);
          } else if (is_non_special_pattern_char(index_, '@')) {
            change_state(ParseState::kHostname, 1);
          }
          break;
        case ParseState::kPassword:
          if (is_non_special_pattern_char(index_, '@')) change_state(ParseState::kHostname, 1);
          break;
        case ParseState::kHostname:
          // Brackets track an IPv6 literal so its colons do not start a port; e.g. "[::1]:8080"
          // gives hostname "[::1]" and port "8080".
          if (is_non_special_pattern_char(index_, '[')) {
            ++ipv6_bracket_depth_;
          } else if (is_non_special_pattern_char(index_, ']')) {
            --ipv6_bracket_depth_;
          } else if (is_non_special_pattern_char(index_, ':') && ipv6_bracket_depth_ == 0) {
            change_state(ParseState::kPort, 1);
          } else if (is_non_special_pattern_char(index_, '/')) {
            // A skip of 0 keeps the '/' as the first character of the pathname.
            change_state(ParseState::kPathname, 0);
          } else if (is_search_prefix()) {
            change_state(ParseState::kSearch, 1);
          } else if (is_hash_prefix()) {
            change_state(ParseState::kHash, 1);
          }
          break;
        case ParseState::kPort:
          if (is_non_special_pattern_char(index_, '/')) {
            change_state(ParseState::kPathname, 0);
          } else if (is_search_prefix()) {
            change_state(ParseState::kSearch, 1);
          } else if (is_hash_prefix()) {
            change_state(ParseState::kHash, 1);
          }
          break;
        case ParseState::kPathname:
          if (is_search_prefix()) {
            change_state(ParseState::kSearch, 1);
          } else if (is_hash_prefix()) {
            change_state(ParseState::kHash, 1);
          }
          break;
        case ParseState::kSearch:
          if (is_hash_prefix()) change_state(ParseState::kHash, 1);
          break;
        case ParseState::kHash:
        case ParseState::kDone:
          break;
      }
      index_ += increment_;
    }
    // A hostname with no port yields an empty port rather than none.
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  std::string_view input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  size_t component_start_ = 0;
  size_t index_ = 0;
  size_t increment_ = 1;
  size_t group_depth_ = 0;
  long ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  ParseState state_ = ParseState::kInit;
  std::string error_;

  const Token& safe_token(size_t index) const {
    // Lookahead past the end reads the last token instead.
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  // Only plain, escaped or invalid one-character tokens count. The same character inside a name,
  // regexp or wildcard token does not.
  bool is_non_special_pattern_char(size_t index, char c) const {
    const Token& token = safe_token(index);
    if (token.value.size() != 1 || token.value[0] != c) return false;
    return token.type == TokenType::kChar || token.type == TokenType::kEscapedChar ||
           token.type == TokenType::kInvalidChar;
  }
  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(index_ + 1, '/') && is_non_special_pattern_char(index_ + 2, '/');
  }
  bool is_search_prefix() const {
    if (is_non_special_pattern_char(index_, '?')) return true;
    // A '?' token of another type counts only at the start, or when it does not follow a name,
    // regexp, group close or asterisk.
    if (tokens_[index_].value != "?") return false;
    if (index_ == 0) return true;
    const TokenType previous = safe_token(index_ - 1).type;
    return !(previous == TokenType::kName || previous == TokenType::kRegexp ||
             previous == TokenType::kClose || previous == TokenType::kAsterisk);
  }
  bool is_hash_prefix() const { return is_non_special_pattern_char(index_, '#'); }

  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }
  void rewind_and_set_state(ParseState state) {
    rewind();
    state_ = state;
  }

  // The component runs from the input offset of its first token up to, but not including, the
  // current token.
  std::string make_component_string() const {
    const size_t start = safe_token(component_start_).index;
    const size_t end = tokens_[index_].index;
    return std::string(input_.substr(start, end - start));
  }

  // States without a field of their own return null, so leaving kInit, kAuthority or kDone stores
  // nothing.
  std::optional<std::string>* field(ParseState state) {
    switch (state) {
      case ParseState::kProtocol:
        return &result_.protocol;
      case ParseState::kUsername:
        return &result_.username;
      case ParseState::kPassword:
        return &result_.password;
      case ParseState::kHostname:
        return &result_.hostname;
      case ParseState::kPort:
        return &result_.port;
      case ParseState::kPathname:
        return &result_.pathname;
      case ParseState::kSearch:
        return &result_.search;
      case ParseState::kHash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  void change_state(ParseState next, size_t skip) {
    if (auto* f = field(state_)) *f = make_component_string();
    if (state_ != ParseState::kInit && next != ParseState::kDone) {
      const bool before_host = state_ == ParseState::kProtocol || state_ == ParseState::kAuthority ||
                               state_ == ParseState::kUsername || state_ == ParseState::kPassword;
      const bool before_path = before_host || state_ == ParseState::kHostname || state_ == ParseState::kPort;
      if (before_host &&
          (next == ParseState::kPort || next == ParseState::kPathname || next == ParseState::kSearch ||
           next == ParseState::kHash) &&
          !result_.hostname) {
        result_.hostname = "";
      }
      if (before_path && (next == ParseState::kSearch || next == ParseState::kHash) && !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if ((before_path || state_ == ParseState::kPathname) && next == ParseState::kHash && !result_.search) {
        result_.search = "";
      }
    }
    state_ = next;
    index_ += skip;
    // component_start_ is set after the skip, so separators such as ':', '?' or '#' never enter
    // the next component.
    component_start_ = index_;
    increment_ = 0;
  }

  bool compute_protocol_matches_special_scheme() {
    // The protocol text is compiled with the protocol canonicalizer and default options. A compile
    // error stops parsing, and its message becomes the result.
    auto component = detail::compile_component(make_component_string(), detail::canonicalize_protocol,
                                               detail::PatternOptions{});
    if (!component) {
      error_ = component.error();
      return false;
    }
    protocol_matches_special_scheme_ = detail::matches_special_scheme(*component);
    return true;
  }
};

}  // namespace

Expected<UrlPatternInit, std::string> parse_constructor_string(std::string_view input) {
  std::string repaired;
  // The parser keeps only a view of the input, so repaired must outlive it; it does, because run()
  // finishes inside this call.
  if (!detail::is_valid_utf8(input)) {
    repaired = detail::repair_utf8(input);
    input = repaired;
  }
  auto tokens = detail::tokenize(input, detail::TokenizePolicy::kLenient);
  if (!tokens) return unexpected(tokens.error());
  return ConstructorStringParser(input, std::move(*tokens)).run();
}

}  // namespace runtime::url
