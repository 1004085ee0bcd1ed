/*
 * Checks Url::parse: component getters, path and host canonicalisation, resolution against a base,
 * inputs that must fail, and opaque origins. Getters give serialised forms: protocol with its ':',
 * search and hash with '?' and '#', and an empty port for the scheme's default.
 */
#include "runtime/url/url.h"

#include <gtest/gtest.h>

namespace {

using runtime::url::Url;

TEST(Url, PortalUrlComponents) {
  auto url = Url::parse("https://www.horalis.example/u/timetable?week=3#today");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->href(), "https://www.horalis.example/u/timetable?week=3#today");
  EXPECT_EQ(url->origin(), "https://www.horalis.example");
  EXPECT_EQ(url->protocol(), "https:");
  EXPECT_EQ(url->host(), "www.horalis.example");
  EXPECT_EQ(url->hostname(), "www.horalis.example");
  EXPECT_EQ(url->port(), "");
  EXPECT_EQ(url->pathname(), "/u/timetable");
  EXPECT_EQ(url->search(), "?week=3");
  EXPECT_EQ(url->hash(), "#today");
}

TEST(Url, CanonicalisesWhatThePageLoadWatchReads) {
  struct Case {
    const char* input;
    const char* pathname;
  };
  // Dot segments, including ".%2E", are removed and existing escapes are kept. Spaces and
  // non-ASCII text are percent-encoded as UTF-8. Backslashes count as '/' in this special scheme.
  // An upper-case scheme and host and the default :443 are normalised.
  const Case cases[] = {
      {"https://www.horalis.example", "/"},
      {"https://www.horalis.example/u/signin/../signin?next=/u", "/u/signin"},
      {"https://www.horalis.example/u/%7Euser/a%20b", "/u/%7Euser/a%20b"},
      {"https://www.horalis.example/u/a b", "/u/a%20b"},
      {"HTTPS://WWW.Horalis.EXAMPLE:443\\auth\\x", "/auth/x"},
      {"https://www.horalis.example/u/./x/.%2E/y", "/u/y"},
      {"https://www.horalis.example/교사", "/%EA%B5%90%EC%82%AC"},
  };
  for (const Case& c : cases) {
    auto url = Url::parse(c.input);
    ASSERT_TRUE(url.has_value()) << c.input;
    EXPECT_EQ(url->pathname(), c.pathname) << c.input;
  }
}

TEST(Url, HostsAndPorts) {
  struct Case {
    const char* input;
    const char* host;
  };
  // Hex and single-number IPv4 forms serialise as dotted decimal. In 1:0:0:2:0:0:3:0, two runs of
  // two zeros tie, and the first is compressed to '::'. A non-special scheme keeps its host's
  // case, its escapes and its port.
  const Case cases[] = {
      {"http://0x7f.1/", "127.0.0.1"},
      {"http://3232235777/", "192.168.1.1"},
      {"http://[0:0:0:0:0:ffff:7f00:1]:8080/", "[::ffff:7f00:1]:8080"},
      {"http://[1:0:0:2::3:0]/", "[1::2:0:0:3:0]"},
      {"https://Bücher.example:443/", "xn--bcher-kva.example"},
      {"foo://Opaque%41Host:1/", "Opaque%41Host:1"},
  };
  for (const Case& c : cases) {
    auto url = Url::parse(c.input);
    ASSERT_TRUE(url.has_value()) << c.input;
    EXPECT_EQ(url->host(), c.host) << c.input;
  }
}

TEST(Url, RelativeToBase) {
  auto base = Url::parse("https://www.horalis.example/u/timetable?week=3");
  ASSERT_TRUE(base.has_value());
  struct Case {
    const char* input;
    const char* href;
  };
  // An empty input gives back the base. '//' keeps only the base's scheme.
  const Case cases[] = {
      {"grades", "https://www.horalis.example/u/grades"},
      {"../auth/login", "https://www.horalis.example/auth/login"},
      {"?week=4", "https://www.horalis.example/u/timetable?week=4"},
      {"#top", "https://www.horalis.example/u/timetable?week=3#top"},
      {"//horalis.example/x", "https://horalis.example/x"},
      {"", "https://www.horalis.example/u/timetable?week=3"},
  };
  for (const Case& c : cases) {
    auto url = Url::parse(c.input, &*base);
    ASSERT_TRUE(url.has_value()) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
}

TEST(Url, Failures) {
  // The failures include: no scheme, an empty host, ports above 65535 or with letters, an unclosed
  // IPv6 literal, an out-of-range IPv4 part, and an xn-- label that also holds non-ASCII.
  for (const char* input : {"", "www.horalis.example/u", "/u", "https://", "https://exa mple.com/",
                            "http://[::1", "http://256.256.256.256/", "https://host:65536/",
                            "https://host:8x/", "http://a@/", "https://xn--ls8h\xC3\xA9.com/"}) {
    EXPECT_FALSE(Url::parse(input).has_value()) << input;
  }
}

TEST(Url, OpaqueOrigins) {
  // file, data, unknown schemes, and a blob whose path is no URL all have the origin "null". A
  // blob of an https URL takes that URL's origin, port included.
  for (const char* input : {"file:///etc/hosts", "data:text/plain,x", "foo://host/", "blob:foo:bar"}) {
    auto url = Url::parse(input);
    ASSERT_TRUE(url.has_value()) << input;
    EXPECT_EQ(url->origin(), "null") << input;
  }
  EXPECT_EQ(Url::parse("blob:https://www.horalis.example:8443/x")->origin(),
            "https://www.horalis.example:8443");
}

}  // namespace
