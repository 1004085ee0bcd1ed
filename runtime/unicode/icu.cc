// The facade on ICU.
#include <unicode/uchar.h>
#include <unicode/uidna.h>

#include <climits>
#include <memory>

#include "runtime/unicode/unicode.h"

namespace runtime::unicode {

namespace {

// Values above U+10FFFF give false without calling ICU.
bool has(char32_t c, UProperty property) {
  return c <= 0x10FFFF && u_hasBinaryProperty(static_cast<UChar32>(c), property) != 0;
}

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// The UTS #46 object is opened once on first use and closed at exit through IdnaCloser. If opening
// fails it stays null, and domain_to_ascii then returns none.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, IdnaCloser> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    if (U_FAILURE(status)) idna = nullptr;
    return std::unique_ptr<UIDNA, IdnaCloser>(idna);
  }();
  return instance.get();
}

}  // namespace

bool is_id_start(char32_t c) { return has(c, UCHAR_ID_START); }
bool is_id_continue(char32_t c) { return has(c, UCHAR_ID_CONTINUE); }
bool is_grapheme_extend(char32_t c) { return has(c, UCHAR_GRAPHEME_EXTEND); }

GeneralCategory general_category(char32_t c) {
  if (c > 0x10FFFF) return GeneralCategory::unassigned;
  // The enum is numbered as ICU's UCharCategory, so the cast maps directly.
  return static_cast<GeneralCategory>(u_charType(static_cast<UChar32>(c)));
}

std::optional<std::string> domain_to_ascii(std::string_view utf8) {
  const UIDNA* idna = uts46();
  // The size cap keeps the size*2+64 buffer length, and the int32_t casts, within range.
  if (idna == nullptr || utf8.size() > INT32_MAX / 8) return std::nullopt;
  std::string out(utf8.size() * 2 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, utf8.data(), static_cast<int32_t>(utf8.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    // On the first try ICU reports the length it needs. The buffer is resized to that length plus
    // one and the call is made once more; a second overflow fails.
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    constexpr std::uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                      UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                      UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    // Any flagged error outside the tolerated empty-label, length and hyphen ones rejects the
    // domain.
    if ((info.errors & ~ignored) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    // An empty result is also reported as none.
    if (out.empty()) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

}  // namespace runtime::unicode
