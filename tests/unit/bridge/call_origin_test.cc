/*
 * Tests classify_call_origin. A page URL is local only with http or https and a host of exactly
 * vorn.localhost, or "<protocol>.localhost" for a protocol that is passed in. Host case and port
 * do not matter, and subdomains, suffixes and other schemes are rejected. Non-local URLs must
 * still carry their parsed url; only unparsable text has none.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "runtime/bridge/call_origin.h"

namespace {

using runtime::bridge::CallOrigin;
using runtime::bridge::classify_call_origin;

TEST(CallOrigin, OnlyTheRuntimesOwnHostsAreLocal) {
  const std::string_view protocols[] = {"assets"};
  struct Case {
    const char* url;
    bool local;
  };
  const Case cases[] = {
      {"http://vorn.localhost/", true},
      {"https://vorn.localhost/index.html?x#y", true},
      {"https://VORN.localhost:8080/", true},
      {"http://assets.localhost/logo.png", true},
      {"http://other.localhost/", false},
      {"https://evil.vorn.localhost/", false},
      {"https://vorn.localhost.evil.test/", false},
      {"https://vornlocalhost/", false},
      {"ftp://vorn.localhost/", false},
      {"vorn://localhost/", false},
      {"https://example.com/", false},
      {"file:///home/user/index.html", false},
      {"not a url", false},
  };
  for (const Case& c : cases) {
    CallOrigin origin = classify_call_origin(c.url, protocols);
    EXPECT_EQ(origin.is_local(), c.local) << c.url;
    // Every non-local case except the unparsable one must keep its parsed URL.
    if (!c.local && std::string_view(c.url) != "not a url") {
      ASSERT_TRUE(origin.url) << c.url;
    }
  }
  // Without the protocol list, assets.localhost is no longer local.
  EXPECT_FALSE(classify_call_origin("http://assets.localhost/").is_local());
  EXPECT_FALSE(classify_call_origin("not a url").url);
}

}  // namespace
