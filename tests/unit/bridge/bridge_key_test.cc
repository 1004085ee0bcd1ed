/*
 * Tests z85_encode, which turns each group of four bytes into five characters and refuses lengths
 * that are not a multiple of four. Also tests make_bridge_key, whose keys must be 20 characters
 * from the Z85 alphabet and differ from call to call.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "runtime/bridge/bridge_key.h"
#include "runtime/support/z85.h"

namespace {

using runtime::support::z85_encode;

TEST(Z85, EncodesTheReferenceVector) {
  const std::array<std::uint8_t, 8> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  auto text = z85_encode(hello);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "HelloWorld");
}

TEST(Z85, Table) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string text;
  };
  // Empty input gives empty text. Raising the last byte from 84 to 85 carries into the next
  // character, giving "00010" after "0000#".
  const Case cases[] = {
      {{}, ""},
      {{0, 0, 0, 0}, "00000"},
      {{0, 0, 0, 84}, "0000#"},  // the last character of the alphabet
      {{0, 0, 0, 85}, "00010"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
  };
  for (const Case& c : cases) {
    auto text = z85_encode(c.bytes);
    ASSERT_TRUE(text) << c.text;
    EXPECT_EQ(*text, c.text);
  }
}

TEST(Z85, RefusesLengthsThatAreNotAMultipleOfFour) {
  for (std::size_t length : {1u, 2u, 3u, 5u, 7u}) {
    std::vector<std::uint8_t> bytes(length, 0x41);
    EXPECT_FALSE(z85_encode(bytes)) << length;
  }
}

// Twenty Z85 characters are four groups of five, encoding 16 bytes. All 16 keys must be distinct,
// so no two calls may repeat a key.
TEST(BridgeKey, TwentyZ85CharactersFreshEachTime) {
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::set<std::string> seen;
  for (int i = 0; i < 16; ++i) {
    auto key = runtime::bridge::make_bridge_key();
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(key->size(), 20u);
    EXPECT_EQ(key->find_first_not_of(alphabet), std::string::npos) << *key;
    seen.insert(*key);
  }
  EXPECT_EQ(seen.size(), 16u);
}

}  // namespace
