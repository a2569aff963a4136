/*
 * Compares Quote, which escapes a string for display, and QuoteShort, which also limits its
 * length, with exact expected texts.
 */
#include "core/quote.hpp"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

TEST(QuoteTest, EscapesWhatCannotBePrintedAsIs) {
  const struct {
    std::string in;
    std::string want;
  } cases[] = {
      {"", R"("")"},
      {"Midnight", R"("Midnight")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"tab\there\nnl\r", R"("tab\there\nnl\r")"},
      {"\x1b[31m", R"("\x1b[31m")"},
      {"\x7f", R"("\x7f")"},
      {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},  // printable UTF-8 kept
      {"\xc2\x85", R"("\u0085")"},                                   // C1 control
      {"\xff\xc3", R"("\xff\xc3")"},                                 // invalid bytes
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},                         // surrogate
      {"\xc0\xaf", R"("\xc0\xaf")"},                                 // overlong
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Quote(c.in), c.want);
  }
}

TEST(QuoteTest, ShortFormCutsLongValuesOnCharacterBoundaries) {
  const std::string a80(80, 'a');
  const std::string e81 = [] {
    std::string s;
    // 81 characters but 162 bytes, which tells a limit in characters from one in bytes.
    for (int i = 0; i < 81; ++i) s += "\xc3\xa9";
    return s;
  }();
  // The limit counts characters before escaping: a line break and 80 'x' make 81, so the break and
  // 78 'x' are kept, although the break then takes two characters.
  const struct {
    std::string in;
    std::string want;
  } cases[] = {
      {"", R"("")"},
      {a80, Quote(a80)},                                 // at the limit: whole
      {a80 + "b", "\"" + std::string(79, 'a') + "…\""},  // one past: 79 and "…"
      {e81, "\"" + e81.substr(0, 79 * 2) + "…\""},       // never half a character
      {std::string(79, 'a') + "\n\n", "\"" + std::string(79, 'a') + "…\""},
      {"\n" + std::string(80, 'x'), "\"\\n" + std::string(78, 'x') + "…\""},  // escaped inside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(QuoteShort(c.in), c.want);
  }
  // 84 bytes in all: two quotes, 79 letters and three bytes for the ellipsis.
  EXPECT_EQ(QuoteShort(std::string(10 << 20, 'm')).size(), 2 + 79 + std::string("…").size());
}

}  // namespace
}  // namespace dovrel
