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
      {"\xc2\x85", R"("\u0085")"},                                      // C1 control
      {"\xff\xc3", R"("\xff\xc3")"},                                    // invalid bytes
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},                            // surrogate
      {"\xc0\xaf", R"("\xc0\xaf")"},                                    // overlong
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Quote(c.in), c.want);
  }
}

}  // namespace
}  // namespace dovrel
