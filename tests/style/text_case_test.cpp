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
      {"a\xFF" "b", "A\xFF" "B", "a\xFF" "b"},
      {"世界 👍", "世界 👍", "世界 👍"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Upper(c.text), c.upper);
    EXPECT_EQ(Lower(c.text), c.lower);
  }
}

}  // namespace
}  // namespace dovrel::style
