/*
 * Turns text into a quoted form in which control characters and broken bytes show as escapes.
 * QuoteShort cuts the raw text first and then hands it to Quote, so an escape is never split.
 */
#include "core/quote.hpp"

#include <fmt/format.h>

#include "core/utf8.hpp"

namespace dovrel {

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\v':
          out += "\\v";
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\x{:02x}", c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    char32_t cp = 0;
    size_t len = Utf8SequenceLength(text, i, cp);
    if (len == 0) {
      // Only one byte is consumed, so decoding resumes at the next: a lone C3 before "A" gives
      // \xc3 and then A.
      out += fmt::format("\\x{:02x}", c);
      ++i;
    } else if (cp <= 0x9F) {  // C1 controls
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
      i += len;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  out += '"';
  return out;
}

std::string QuoteShort(std::string_view text, size_t limit) {
  // Characters are counted by their first bytes, so the cut never splits one.
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // With a limit of 80, a text of 80 characters stays whole, and one of 81 keeps 79 plus the
    // "…". Escapes are not counted, so the result can be longer.
    if (++chars == limit) {
      size_t end = i + 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      if (end == text.size()) break;
      std::string out = Quote(text.substr(0, i));
      // Goes in before the closing quote that Quote has already added.
      out.insert(out.size() - 1, "…");
      return out;
    }
  }
  return Quote(text);
}

}  // namespace dovrel
