// The Markdown renderer on any answer text: no rendered line is wider than
// asked, and the only escape sequences in the output are its own colours
// (SGR: ESC [ digits and semicolons m), so nothing from the answer can
// steer the terminal.
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "markdown/renderer.hpp"

namespace {

// Length of the SGR sequence at `at`, 0 when the escape there is anything else.
size_t SgrLength(std::string_view text, size_t at) {
  if (at + 2 >= text.size() || text[at + 1] != '[') return 0;
  for (size_t i = at + 2; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 'm') return i - at + 1;
    if ((c < '0' || c > '9') && c != ';' && c != ':') return 0;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int width = 10 + data[0] % 90;
  auto renderer = dovrel::markdown::Renderer::New(
      {.width = width, .margin = 2, .palette = {}, .profile = dovrel::style::Profile::TrueColor});
  FUZZ_CHECK(renderer, "no renderer at width %d", width);
  auto out = renderer->Render(dovrel::fuzz::Bytes(data + 1, size - 1));
  if (!out) return 0;
  const std::string& text = *out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x1b) {
      const size_t n = SgrLength(text, i);
      FUZZ_CHECK(n > 0, "an escape sequence other than a colour at byte %zu", i);
      i += n - 1;
      continue;
    }
    FUZZ_CHECK(c >= 0x20 || c == '\n', "control byte 0x%02x in the output", c);
  }
  dovrel::fuzz::CheckWidth(text, width);
  return 0;
}
