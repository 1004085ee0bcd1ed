// Over seeded random keys, labels and page URLs, a call passes exactly when the key
// is one of the granted keys, the window label is "main", and the page is local or
// an https page on the service domain or the portal host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "config/permission_lists.h"
#include "tests/unit/config/permission_fixture.h"

namespace {

using permission_test::granted_keys;
using permission_test::PortalDispatch;

// Returns a uniformly chosen element by reference. The vector must not be empty: size() - 1 would
// wrap and the index would fall outside the vector. Every vector passed in this file has entries.
template <class T>
const T& pick(std::mt19937& random, const std::vector<T>& from) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
}

// Every listed command under its key, and mutations of those keys.
std::vector<std::string> listed_keys() {
  std::vector<std::string> keys;
  // One key per allowed command of every permission of every list, built by command_key. The test
  // below pins the total at 184.
  for (const auto& [list_key, list] : config::build_permission_lists()) {
    for (const auto& [identifier, permission] : list.permissions) {
      for (const auto& command : permission.allowed_commands) {
        keys.push_back(runtime::bridge::command_key(list_key, command));
      }
    }
  }
  return keys;
}

// Makes one of seven edits to a key that must not be empty, because position draws from 0 to
// size() - 1. The result is checked against the granted set as it stands, so an edit that leaves
// the key unchanged still gets the right expectation.
std::string mutate(std::mt19937& random, std::string key) {
  std::uniform_int_distribution<std::size_t> position(0, key.size() - 1);
  switch (std::uniform_int_distribution<int>(0, 6)(random)) {
    case 0: {
      // Flips the case of one character. A non-letter such as '|' or ':' stays the same, so this
      // can return the key unchanged.
      char& c = key[position(random)];
      c = static_cast<char>(std::isupper(static_cast<unsigned char>(c))
                                ? std::tolower(static_cast<unsigned char>(c))
                                : std::toupper(static_cast<unsigned char>(c)));
      return key;
    }
    case 1:
      return key + " ";
    case 2:
      return key + "|x";
    case 3:
      // Keeps a prefix of length 0 to size() - 1. It is always shorter than the key and can be
      // empty.
      return key.substr(0, position(random));
    case 4:
      // 7 is the length of "plugin:". For example, "plugin:window|show" becomes
      // "plugin:core:window|show", and a bare key such as "report_portal_status" becomes
      // "plugin:app|report_portal_status".
      return key.starts_with("plugin:") ? "plugin:core:" + key.substr(7) : "plugin:app|" + key;
    case 5:
      // With no '|', find returns npos and npos + 1 wraps to 0, so a bare key comes back whole.
      return key.substr(key.find('|') + 1);  // the bare command name
    default:
      return "_" + key;
  }
}

// The test's own model of the page. local and portal together decide whether a call on it should
// pass.
struct Page {
  std::string url;
  bool local;
  bool portal;  // https on the service domain or the portal host, default port
};

Page random_page(std::mt19937& random) {
  // The real service domain and portal host make up six of the fourteen hosts, so matching pages
  // come up often. The other hosts are lookalikes, subdomains, other local names and mixed-case
  // spellings.
  const std::string svc(config::settings::service_domain);
  const std::string portal(config::settings::portal_host);
  static const std::vector<std::string> schemes = {"https", "https", "http", "wss", "ftp"};
  const std::vector<std::string> hosts = {svc,
                                          portal,
                                          svc,
                                          portal,
                                          svc,
                                          portal,
                                          "a." + svc,
                                          "a." + portal,
                                          "evil.test",
                                          svc + ".evil",
                                          "vorn.localhost",
                                          "other.localhost",
                                          "WWW." + svc,
                                          "Vorn.LocalHost"};
  static const std::vector<std::string> ports = {"", "", ":443", ":80", ":8443"};
  static const std::vector<std::string> paths = {"", "/", "/u", "/u/signin", "/a/b/c", "/%7Eu"};
  static const std::vector<std::string> queries = {"", "?", "?x=1", "?next=/u"};
  static const std::vector<std::string> fragments = {"", "#", "#top"};

  const std::string& scheme = pick(random, schemes);
  const std::string& host = pick(random, hosts);
  const std::string& port = pick(random, ports);
  Page page;
  page.url =
      scheme + "://" + host + port + pick(random, paths) + pick(random, queries) + pick(random, fragments);
  std::string lower = host;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  bool default_port =
      port.empty() || (scheme == "https" && port == ":443") || (scheme == "http" && port == ":80");
  page.local = (scheme == "http" || scheme == "https") && lower == "vorn.localhost";
  page.portal = scheme == "https" && default_port && (lower == svc || lower == portal);
  return page;
}

// Each of the 6000 draws takes a listed key, mutated three times in ten, and two independent
// labels and a random page, then predicts the outcome. The prediction reads only the window label,
// so the webview label can be anything.
TEST(PermissionProperty, PassesExactlyForGrantedKeysInMainOnPortalOrLocalPages) {
  const auto granted = granted_keys();
  const std::set<std::string> granted_set(granted.begin(), granted.end());
  const auto listed = listed_keys();
  // Fixes the size of the drawn key universe, so a change in the lists fails here before any draws
  // are made.
  ASSERT_EQ(listed.size(), 184u);
  // "main" fills four of nine slots; the other labels differ from it by case, suffix, length or a
  // trailing space.
  const std::vector<std::string> labels = {"main",  "main", "main", "main", "Main",
                                           "main2", "",     "mai",  "main "};

  // A fixed seed keeps every run's draws, and any failure, reproducible.
  std::mt19937 random(20261217);
  PortalDispatch dispatch;
  std::size_t passed = 0;
  std::size_t refused = 0;
  for (int i = 0; i < 6000; ++i) {
    std::string key = pick(random, listed);
    if (std::bernoulli_distribution(0.3)(random)) key = mutate(random, key);
    const std::string& window = pick(random, labels);
    const std::string& webview = pick(random, labels);
    Page page = random_page(random);

    bool expected = granted_set.contains(key) && window == "main" && (page.local || page.portal);
    auto outcome = dispatch.call(key, page.url, window, webview);
    if (expected) {
      EXPECT_TRUE(outcome->answered())
          << key << " " << page.url << " [" << window << "] " << outcome->refusal();
      ++passed;
    } else {
      // A refused call names the key exactly as sent, including any mutation.
      EXPECT_EQ(outcome->refusal(), "Command " + key + " not allowed by ACL")
          << page.url << " [" << window << "]";
      ++refused;
    }
  }
  // The draw reaches both outcomes often enough to mean something.
  EXPECT_GT(passed, 150u);
  EXPECT_GT(refused, 150u);
  // No call in the whole draw may write a diagnostic.
  EXPECT_EQ(dispatch.diagnostics.str(), "");
}

}  // namespace
