// Walking UTF-8 text one code point at a time, with the core decoder. Broken
// bytes are reported, not skipped, so each caller decides what such a byte
// stands for.
#pragma once

#include <utf8proc.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/utf8.hpp"

namespace dovrel::style {

/// Decodes the code point that starts at `text[at]` into `*cp` (the type
/// utf8proc's tables take); returns its length in bytes, or 0 when the
/// bytes there are not valid UTF-8 or `at` is the end.
inline std::size_t DecodeUtf8(std::string_view text, std::size_t at, utf8proc_int32_t* cp) {
  char32_t value = 0;
  const std::size_t n = at < text.size() ? Utf8SequenceLength(text, at, value) : 0;
  if (n > 0) *cp = static_cast<utf8proc_int32_t>(value);
  return n;
}

struct CodePoint {
  char32_t value;          // U+FFFD for a broken byte
  std::string_view bytes;  // where it stands in the text (one byte when broken)
};

/// The code points of `text` in order; a broken byte is one of its own.
std::vector<CodePoint> CodePoints(std::string_view text);

}  // namespace dovrel::style
