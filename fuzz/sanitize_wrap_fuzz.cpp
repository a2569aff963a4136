// The sanitiser and the wrapper, as text from outside meets the screen:
// nothing that could steer the terminal survives sanitising, the result is
// valid UTF-8, and no wrapped line is wider than asked.
#include <cstdint>
#include <string>

#include "core/utf8.hpp"
#include "fuzz_check.hpp"
#include "style/style.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int width = 1 + data[0] % 80;
  const bool keep_newlines = (data[0] & 0x80) != 0;
  const std::string clean = dovrel::style::Sanitize(dovrel::fuzz::Bytes(data + 1, size - 1), keep_newlines);
  FUZZ_CHECK(dovrel::IsValidUtf8(clean), "sanitised text is not UTF-8");
  for (unsigned char c : clean) {
    const bool allowed = keep_newlines && (c == '\n' || c == '\t');
    FUZZ_CHECK(c >= 0x20 || allowed, "control byte 0x%02x survived", c);
    FUZZ_CHECK(c != 0x7f, "DEL survived");
  }
  const std::string wrapped = dovrel::style::Wrap(clean, width);
  dovrel::fuzz::CheckWidth(wrapped, width);
  return 0;
}
