// Text from outside (service answers, names, file names) must not drive the
// terminal: an ESC could move the cursor, retitle the window, or fake a
// prompt. Controls become their visible Unicode "control picture" (ESC shows
// as ␛), C1 controls and broken UTF-8 become U+FFFD, so the text stays
// readable and inert. The common case, clean text, is copied in one pass.

#include "style/style.hpp"
#include "style/utf8.hpp"

namespace dovrel::style {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// U+2400 + c for C0 controls: three UTF-8 bytes E2 90 80+c.
void AppendControlPicture(std::string& out, unsigned char c) {
  out += '\xE2';
  out += '\x90';
  out += static_cast<char>(0x80 + c);
}

}  // namespace

std::string Sanitize(std::string_view text, bool keep_newlines) {
  std::string out;
  size_t copied = 0;  // text[copied, i) is clean and not yet copied
  size_t i = 0;
  const auto flush = [&](size_t upto) {
    if (out.empty()) out.reserve(text.size() + 16);
    out.append(text.substr(copied, upto - copied));
  };
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      ++i;
      continue;
    }
    if (c == '\n' || c == '\t') {
      if (keep_newlines) {
        ++i;
        continue;
      }
      flush(i);
      AppendControlPicture(out, c);
      copied = ++i;
      continue;
    }
    if (c < 0x80) {  // other C0 controls and DEL
      flush(i);
      if (c == '\r' && keep_newlines && i + 1 < text.size() && text[i + 1] == '\n') {
        // CRLF line ends stay line ends.
      } else if (c == 0x7f) {
        out += "\xE2\x90\xA1";  // ␡
      } else {
        AppendControlPicture(out, c);
      }
      copied = ++i;
      continue;
    }
    utf8proc_int32_t cp = 0;
    const size_t n = DecodeUtf8(text, i, &cp);
    if (n > 0 && cp >= 0xa0) {
      i += n;
      continue;
    }
    flush(i);
    out += kReplacement;
    i += n > 0 ? n : 1;  // a C1 control, or one broken byte
    copied = i;
  }
  if (copied == 0) return std::string(text);
  flush(i);
  return out;
}

}  // namespace dovrel::style
