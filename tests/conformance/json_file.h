// Reads a conformance data file. The files are written for script engines and
// hold a few lone UTF-16 surrogate escapes; a browser turns those into U+FFFD
// when the string reaches a URL API, so they are replaced the same way here.
#pragma once

#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace conformance {

inline bool is_high(unsigned v) { return v >= 0xD800 && v <= 0xDBFF; }
inline bool is_low(unsigned v) { return v >= 0xDC00 && v <= 0xDFFF; }

// The value of a "\uXXXX" escape at text[i], or -1.
inline long escape_at(const std::string& text, size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  for (size_t k = i + 2; k < i + 6; ++k) {
    if (!std::isxdigit(static_cast<unsigned char>(text[k]))) return -1;
  }
  return std::stol(text.substr(i + 2, 4), nullptr, 16);
}

inline std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    const long v = escape_at(text, i);
    if (v >= 0 && is_high(static_cast<unsigned>(v))) {
      const long next = escape_at(text, i + 6);
      if (next >= 0 && is_low(static_cast<unsigned>(next))) {
        out.append(text, i, 12);
        i += 11;
        continue;
      }
      out += "\\uFFFD";
      i += 5;
      continue;
    }
    if (v >= 0 && is_low(static_cast<unsigned>(v))) {
      out += "\\uFFFD";
      i += 5;
      continue;
    }
    out += text[i];
  }
  return out;
}

inline std::string path_of(const std::string& name) { return std::string(VORN_CONFORMANCE_DIR) + "/" + name; }

// The file's JSON array; an empty array when it cannot be read or parsed, which
// the data tests report as a failure of their own.
inline nlohmann::json load(const std::string& name) {
  std::ifstream file(path_of(name), std::ios::binary);
  if (!file) return nlohmann::json::array();
  std::stringstream text;
  text << file.rdbuf();
  auto data = nlohmann::json::parse(replace_lone_surrogates(text.str()), nullptr, false);
  return data.is_array() ? data : nlohmann::json::array();
}

}  // namespace conformance
