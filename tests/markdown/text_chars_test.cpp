#include "markdown/text_chars.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dovrel::markdown {
namespace {

bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7f; }

// The test runs eight bytes at a time, with a padded tail: every byte value
// at every place of texts from one byte to a few words long, against the
// test one byte at a time.
TEST(TextChars, PlainAsciiAtEveryPlace) {
  struct Rule {
    bool line_break;
    bool tab;
  };
  for (const Rule rule : {Rule{false, false}, Rule{true, false}, Rule{true, true}}) {
    const auto allowed = [&](unsigned char c) {
      return Printable(c) || (rule.line_break && c == '\n') || (rule.tab && c == '\t');
    };
    for (std::size_t size = 1; size <= 19; ++size) {
      for (std::size_t at = 0; at < size; ++at) {
        for (int value = 0; value < 256; ++value) {
          std::string text(size, 'a');
          text[at] = static_cast<char>(value);
          ASSERT_EQ(IsPlainAscii(text, rule.line_break, rule.tab), allowed(static_cast<unsigned char>(value)))
              << "byte " << value << " at " << at << " of " << size << ", breaks " << rule.line_break << ", tabs "
              << rule.tab;
        }
      }
    }
  }
  EXPECT_TRUE(IsPlainAscii(""));
  EXPECT_FALSE(IsPlainAscii("caf\xc3\xa9 au lait"));  // a character of two bytes among plain words
}

}  // namespace
}  // namespace dovrel::markdown
