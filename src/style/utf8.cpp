/*
 * Maps case and splits text into code points, both through DecodeUtf8, whose zero result marks a
 * broken byte: MapCase copies that byte unchanged, while CodePoints reports it as U+FFFD.
 */
#include "style/utf8.hpp"

#include <string>

#include "style/style.hpp"

namespace dovrel::style {
namespace {

std::string MapCase(std::string_view text, utf8proc_int32_t (*map)(utf8proc_int32_t)) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {  // the common case (file paths filtered per key), without decoding
      // Case mapping keeps ASCII within ASCII, so the cast to one byte loses nothing.
      out += static_cast<char>(map(byte));
      ++i;
      continue;
    }
    utf8proc_int32_t cp = 0;
    const size_t n = DecodeUtf8(text, i, &cp);
    if (n == 0) {
      out += text[i++];
      continue;
    }
    utf8proc_uint8_t buf[4];
    const auto len = utf8proc_encode_char(map(cp), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
    i += n;
  }
  return out;
}

}  // namespace

// The views in the result point into `text`, which must outlive them. "a", a stray 0xFF and "b"
// give three entries, the middle one U+FFFD.
std::vector<CodePoint> CodePoints(std::string_view text) {
  std::vector<CodePoint> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    utf8proc_int32_t cp = 0;
    const size_t n = DecodeUtf8(text, i, &cp);
    const size_t len = n > 0 ? n : 1;
    out.push_back({n > 0 ? static_cast<char32_t>(cp) : U'\uFFFD', text.substr(i, len)});
    i += len;
  }
  return out;
}

std::string Upper(std::string_view text) { return MapCase(text, utf8proc_toupper); }
std::string Lower(std::string_view text) { return MapCase(text, utf8proc_tolower); }

}  // namespace dovrel::style
