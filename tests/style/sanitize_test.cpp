#include <gtest/gtest.h>

#include <string>

#include "style/style.hpp"

namespace dovrel::style {
namespace {

TEST(Sanitize, NeutralisesControlsAndEscapes) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string text;
    bool keep_newlines;
    std::string want;
  };
  const Case cases[] = {
      {"clean text unchanged", "hello, 世界 👍", true, "hello, 世界 👍"},
      {"escape made visible", "a\x1b[31mb", true, "a␛[31mb"},
      {"osc title change", "\x1b]0;pwned\a", true, "␛]0;pwned␇"},
      {"newline and tab kept", "a\nb\tc", true, "a\nb\tc"},
      {"newline and tab shown", "a\nb\tc", false, "a␊b␉c"},
      {"crlf becomes lf", "a\r\nb", true, "a\nb"},
      {"lone cr shown", "a\rb", true, "a␍b"},
      {"cr of crlf shown on one line", "a\r\nb", false, "a␍␊b"},
      {"nul and bell", "a\0b\x07"s, true, "a␀b␇"},
      {"del", "a\x7f", true, "a␡"},
      {"c1 csi replaced",
       "a\xC2\x9B"
       "31m",
       true, "a\uFFFD31m"},
      {"broken utf-8 replaced", "a\xFF\xC3", true, "a\uFFFD\uFFFD"},
      {"no-break space kept", "a\u00A0b", true, "a\u00A0b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Sanitize(c.text, c.keep_newlines), c.want);
  }
}

TEST(Sanitize, ResultHasNoEscapeLeft) {
  const std::string hostile = "\x1b[2J\x1b]52;c;ZXZpbA==\a\x9b\xC2\x9b\x1b[?1049h";
  const std::string safe = Sanitize(hostile, false);
  EXPECT_EQ(safe.find('\x1b'), std::string::npos);
  EXPECT_EQ(safe.find('\a'), std::string::npos);
  EXPECT_EQ(safe.find("\xC2\x9B"), std::string::npos);
}

}  // namespace
}  // namespace dovrel::style
