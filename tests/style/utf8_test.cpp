#include "style/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

#include "style/style.hpp"

namespace dovrel::style {
namespace {

TEST(TextCase, MapsCodePointsAndKeepsBrokenBytes) {
  struct Case {
    std::string text;
    std::string upper;
    std::string lower;
  };
  const Case cases[] = {
      {"pro", "PRO", "pro"},
      {"Équipe ünd Ωmega", "ÉQUIPE ÜND ΩMEGA", "équipe ünd ωmega"},
      {"straße", "STRAẞE", "straße"},
      {"Src/Main.CPP", "SRC/MAIN.CPP", "src/main.cpp"},
      {"a\xFF"
       "b",
       "A\xFF"
       "B",
       "a\xFF"
       "b"},
      {"世界 👍", "世界 👍", "世界 👍"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Upper(c.text), c.upper);
    EXPECT_EQ(Lower(c.text), c.lower);
  }
}

TEST(CodePoints, SplitsTextAndKeepsBrokenBytesAsTheirOwn) {
  const std::string text = "a\xC3\xA9\xFF世\xE4\xB8";
  const std::vector<CodePoint> got = CodePoints(text);
  ASSERT_EQ(got.size(), 6u);
  const char32_t values[] = {U'a', U'é', U'\uFFFD', U'世', U'\uFFFD', U'\uFFFD'};
  const std::string_view bytes[] = {"a", "\xC3\xA9", "\xFF", "世", "\xE4", "\xB8"};
  std::string joined;
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].value, values[i]);
    EXPECT_EQ(got[i].bytes, bytes[i]);
    joined += got[i].bytes;
  }
  EXPECT_EQ(joined, text);
}

}  // namespace
}  // namespace dovrel::style
