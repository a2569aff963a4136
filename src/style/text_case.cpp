/*
 * Maps case by decoding one code point at a time, passing it through a utf8proc case function and
 * encoding the result again, so the output can differ from the input in byte length.
 */
#include <utf8proc.h>

#include "style/style.hpp"

namespace dovrel::style {
namespace {

std::string MapCase(std::string_view text, utf8proc_int32_t (*map)(utf8proc_int32_t)) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    utf8proc_int32_t cp = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                    static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0) {
      // Copying a single byte keeps broken input intact and moves the loop forward.
      out += text[i++];
      continue;
    }
    utf8proc_uint8_t buf[4];
    const auto len = utf8proc_encode_char(map(cp), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
    i += static_cast<size_t>(n);
  }
  return out;
}

}  // namespace

std::string Upper(std::string_view text) { return MapCase(text, utf8proc_toupper); }
std::string Lower(std::string_view text) { return MapCase(text, utf8proc_tolower); }

}  // namespace dovrel::style
