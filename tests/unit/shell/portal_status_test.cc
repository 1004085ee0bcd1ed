/*
 * Checks the shell's pure status helpers against exact expected strings, so any wording change in
 * them must be mirrored here. status_text turns a PortalStatus into the tray label, and
 * tray_tooltip puts the product title before that label. read_portal_status turns a parsed JSON
 * value into a PortalStatus or an error string. is_sign_in_path judges a URL path alone.
 */
#include "src/portal_status.h"

#include <gtest/gtest.h>

#include "runtime/json/json.h"

namespace {

using shell::PortalStatus;

// Takes fields in struct order (logged in, teacher name, realtime state) so each table row fits on
// one line.
PortalStatus status(bool logged_in, std::optional<std::string> name, std::optional<std::string> realtime) {
  return PortalStatus{logged_in, std::move(name), std::move(realtime)};
}

// When logged_in is false the label is "로그인 필요", whatever the other fields hold. Otherwise the
// label is the name, or "교사" only when the name is absent, so an empty name leaves a leading
// comma. The phrase after the comma comes from an exact, case-sensitive match on realtime, and any
// other value, padded, capitalised or empty, falls to "연결 끊김".
TEST(StatusText, Table) {
  struct Case {
    PortalStatus status;
    const char* text;
  };
  const Case cases[] = {
      {status(false, "김교사", "connected"), "로그인 필요"},
      {status(false, std::nullopt, std::nullopt), "로그인 필요"},
      {status(true, std::nullopt, std::nullopt), "교사, 연결 확인 중"},
      {status(true, "", std::nullopt), ", 연결 확인 중"},
      {status(true, "김교사", "connected"), "김교사, 연결됨"},
      {status(true, "김교사", "connecting"), "김교사, 연결 중"},
      {status(true, "김교사", "initialized"), "김교사, 연결 중"},
      {status(true, std::nullopt, "Connected"), "교사, 연결 끊김"},
      {status(true, std::nullopt, " connected"), "교사, 연결 끊김"},
      {status(true, std::nullopt, "connected "), "교사, 연결 끊김"},
      {status(true, std::nullopt, ""), "교사, 연결 끊김"},
      {status(true, std::nullopt, "disconnected"), "교사, 연결 끊김"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::status_text(c.status), c.text);
}

// Exactly one line feed separates the title from the label.
TEST(StatusText, TooltipHasOneLineFeedAfterTheTitle) {
  EXPECT_EQ(shell::tray_tooltip("로그인 필요"), "Horalis - 교사용\n로그인 필요");
}

// When read holds a value the JSON must be accepted and equal it; otherwise it must be refused
// with exactly error.
struct ReaderCase {
  const char* json;
  std::optional<PortalStatus> read;
  const char* error;
};

class Readers : public testing::TestWithParam<ReaderCase> {};

// The text is first asserted to be valid JSON, so every refusal below comes from
// read_portal_status and not from the parser.
TEST_P(Readers, ReadOrRefuse) {
  const auto& c = GetParam();
  auto value = runtime::json::parse(c.json);
  ASSERT_TRUE(value) << c.json;
  auto read = shell::read_portal_status(*value);
  if (c.read) {
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, *c.read);
  } else {
    ASSERT_FALSE(read) << c.json;
    EXPECT_EQ(read.error(), c.error);
  }
}

// loggedIn is required and must be a boolean. The other two fields may be missing or null, which
// both read as absent, or else must be strings. Unknown keys are ignored, and a repeated key keeps
// its last value (false here).
INSTANTIATE_TEST_SUITE_P(
    Objects, Readers,
    testing::Values(
        ReaderCase{R"({"loggedIn": true})", status(true, std::nullopt, std::nullopt), ""},
        ReaderCase{R"({"loggedIn": false, "teacherName": "김", "realtime": "connected", "x": [1, {}]})",
                   status(false, "김", "connected"), ""},
        ReaderCase{R"({"loggedIn": true, "teacherName": null, "realtime": null})",
                   status(true, std::nullopt, std::nullopt), ""},
        ReaderCase{R"({"loggedIn": true, "loggedIn": false})", status(false, std::nullopt, std::nullopt), ""},
        ReaderCase{R"({})", std::nullopt, "missing field `loggedIn`"},
        ReaderCase{R"({"other": 1})", std::nullopt, "missing field `loggedIn`"},
        ReaderCase{R"({"loggedIn": 1})", std::nullopt, "invalid type: integer `1`, expected a boolean"},
        ReaderCase{R"({"loggedIn": "true"})", std::nullopt,
                   R"(invalid type: string "true", expected a boolean)"},
        ReaderCase{R"({"loggedIn": null})", std::nullopt, "invalid type: null, expected a boolean"},
        ReaderCase{R"({"loggedIn": true, "teacherName": 1.5})", std::nullopt,
                   "invalid type: floating point `1.5`, expected a string"},
        ReaderCase{R"({"loggedIn": true, "realtime": false})", std::nullopt,
                   "invalid type: boolean `false`, expected a string"},
        // Without "loggedIn", a wrong field is reported before the missing one.
        ReaderCase{R"({"realtime": []})", std::nullopt, "invalid type: sequence, expected a string"},
        // Two wrong fields: the first key in byte order wins.
        ReaderCase{R"({"teacherName": 1, "realtime": {}, "loggedIn": true})", std::nullopt,
                   "invalid type: map, expected a string"},
        ReaderCase{R"({"teacherName": 1, "loggedIn": 0})", std::nullopt,
                   "invalid type: integer `0`, expected a boolean"}));

// Arrays are read by position, and exactly three elements are needed. Elements are type-checked
// before length is judged, so [1, null] fails on the boolean and [true, null, 7, "x"] fails on the
// integer, not the excess. -0 is reported as -0.0.
INSTANTIATE_TEST_SUITE_P(
    Arrays, Readers,
    testing::Values(
        ReaderCase{R"([true, "김", "connected"])", status(true, "김", "connected"), ""},
        ReaderCase{R"([false, null, null])", status(false, std::nullopt, std::nullopt), ""},
        ReaderCase{R"([])", std::nullopt, "invalid length 0, expected struct PortalStatus with 3 elements"},
        ReaderCase{R"([true])", std::nullopt,
                   "invalid length 1, expected struct PortalStatus with 3 elements"},
        ReaderCase{R"([true, null])", std::nullopt,
                   "invalid length 2, expected struct PortalStatus with 3 elements"},
        ReaderCase{R"([1, null])", std::nullopt, "invalid type: integer `1`, expected a boolean"},
        ReaderCase{R"([true, 5])", std::nullopt, "invalid type: integer `5`, expected a string"},
        ReaderCase{R"([true, null, -0])", std::nullopt,
                   "invalid type: floating point `-0.0`, expected a string"},
        ReaderCase{R"([true, null, null, "x"])", std::nullopt,
                   "invalid length 4, expected fewer elements in array"},
        ReaderCase{R"([true, null, null, {}, 1])", std::nullopt,
                   "invalid length 5, expected fewer elements in array"},
        ReaderCase{R"([true, null, 7, "x"])", std::nullopt, "invalid type: integer `7`, expected a string"}));

// A value that is neither object nor array is refused by its type, with its value for scalars.
INSTANTIATE_TEST_SUITE_P(
    OtherValues, Readers,
    testing::Values(
        ReaderCase{"null", std::nullopt, "invalid type: null, expected struct PortalStatus"},
        ReaderCase{R"("status")", std::nullopt,
                   R"(invalid type: string "status", expected struct PortalStatus)"},
        ReaderCase{"-12", std::nullopt, "invalid type: integer `-12`, expected struct PortalStatus"},
        ReaderCase{"1e20", std::nullopt, "invalid type: floating point `1e20`, expected struct PortalStatus"},
        ReaderCase{"true", std::nullopt, "invalid type: boolean `true`, expected struct PortalStatus"}));

// A case-sensitive prefix test on the raw path: trailing text still matches (/u/signinx), while
// /auth without a slash, percent-encoding and deeper paths do not.
TEST(SignInPaths, PrefixTestOnThePath) {
  struct Case {
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"/u/signin", true},
      {"/u/signin/", true},
      {"/u/signin/next", true},
      {"/u/signinx", true},
      {"/u/connect", true},
      {"/u/connect?x", true},
      {"/u/connected", true},
      {"/auth/", true},
      {"/auth/callback", true},
      {"/auth", false},
      {"/u/signi", false},
      {"/U/SIGNIN", false},
      {"/u/%73ignin", false},
      {"/u", false},
      {"/", false},
      {"", false},
      {"/x/u/signin", false},
      {"/u/connec", false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::is_sign_in_path(c.path), c.matches) << c.path;
}

}  // namespace
