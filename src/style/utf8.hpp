// Walking UTF-8 text one code point at a time. Broken bytes are reported,
// not skipped, so each caller decides what such a byte stands for.
#pragma once

#include <utf8proc.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace dovrel::style {

/// Decodes the code point that starts at `text[at]` into `*cp`; returns its
/// length in bytes, or 0 when the byte there does not start valid UTF-8.
inline std::size_t DecodeUtf8(std::string_view text, std::size_t at, utf8proc_int32_t* cp) {
  const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                  static_cast<utf8proc_ssize_t>(text.size() - at), cp);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

struct CodePoint {
  char32_t value;          // U+FFFD for a broken byte
  std::string_view bytes;  // where it stands in the text (one byte when broken)
};

/// The code points of `text` in order; a broken byte is one of its own.
std::vector<CodePoint> CodePoints(std::string_view text);

}  // namespace dovrel::style
