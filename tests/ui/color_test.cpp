/*
 * Checks the colour arithmetic from the bottom up: reading hex text, rounding and clamping
 * channels, mixing two colours, and spreading a mix over the letters of a text. The gradient tests
 * compare whole escape sequences, so they pin the process-wide profile to true colour first and
 * leave it to the fixture to put the old one back.
 */
#include "ui/color.hpp"

#include <gtest/gtest.h>

#include "ui_test_support.hpp"

namespace dovrel::ui {
namespace {

using testing::Fg;
using testing::kReset;

TEST(ParseHex, ReadsOnlyHashAndSixHexDigits) {
  const Rgb c = ParseHex("#00ffa3");
  EXPECT_EQ(c.r, 0);
  EXPECT_EQ(c.g, 255);
  EXPECT_EQ(c.b, 163);
  // In turn: no hash, three-digit shorthand, non-hex digits, a trailing space, nothing, five
  // digits. All give black, so a caller can't tell bad input from a real #000000.
  for (const char* bad : {"00FFA3", "#0FA", "#GGGGGG", "#00FFA3 ", "", "#00FFA"}) {
    SCOPED_TRACE(bad);
    const Rgb black = ParseHex(bad);
    EXPECT_EQ(black.r, 0);
    EXPECT_EQ(black.g, 0);
    EXPECT_EQ(black.b, 0);
  }
}

TEST(To8, ClampsAndRoundsHalfUp) {
  struct Case {
    double in;
    int want;
  };
  const Case cases[] = {{-3, 0},      {0, 0},       {0.49, 0},  {0.5, 1},  {127.5, 128},
                        {127.4, 127}, {254.5, 255}, {255, 255}, {300, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(To8(c.in), c.want);
  }
  // Hex() rounds in the same way: 61.5 becomes 62, which is 3E.
  EXPECT_EQ((Rgb{61.5, 176, 209}).Hex(), "#3EB0D1");
}

TEST(Clamp01, LimitsToUnitRange) {
  EXPECT_EQ(Clamp01(-0.5), 0);
  EXPECT_EQ(Clamp01(0.25), 0.25);
  EXPECT_EQ(Clamp01(7), 1);
}

TEST(Lerp, BlendsChannels) {
  struct Case {
    const char* a;
    const char* b;
    double t;
    const char* want;
  };
  // Halfway between #00FFA3 and #7B61FF the channels are 61.5, 176 and 209, hence #3EB0D1. At 0.45
  // towards black 55 % is left: 255 gives 140.25 (8C) and 163 gives 89.65 (5A).
  const Case cases[] = {
      {"#000000", "#FFFFFF", 0.5, "#808080"},                                          // 127.5 rounds up
      {"#00FFA3", "#7B61FF", 0.5, "#3EB0D1"},  {"#00ffa3", "#7b61ff", -1, "#00FFA3"},  // clamped to a, upper case
      {"#00ffa3", "#7b61ff", 2, "#7B61FF"},                                            // clamped to b
      {"red", "#FFFFFF", 0, "#000000"},                                                // not a colour: black
      {"#00FFA3", "#000000", 0.45, "#008C5A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Lerp(c.a, c.b, c.t), c.want);
  }
}

class GradientTest : public testing::ProfileTest {};

TEST_F(GradientTest, SpreadsColoursOverCharacters) {
  Use(style::Profile::TrueColor);
  const std::string red = Fg(255, 0, 0);
  const std::string blue = Fg(0, 0, 255);
  EXPECT_EQ(Gradient("", "#FF0000", "#0000FF", 0), "");
  // A last argument of 0 spreads the colours over the text's own length; a single character gets
  // the start colour.
  EXPECT_EQ(Gradient("x", "#FF0000", "#0000FF", 0), red + "x" + std::string(kReset));
  // The space is plain but takes its index: the last letter reaches `to`.
  EXPECT_EQ(Gradient("a b", "#FF0000", "#0000FF", 0),
            red + "a" + std::string(kReset) + " " + blue + "b" + std::string(kReset));
  // Multi-byte characters count once.
  EXPECT_EQ(Gradient("é日", "#FF0000", "#0000FF", 0),
            red + "é" + std::string(kReset) + blue + "日" + std::string(kReset));
}

TEST_F(GradientTest, SpanShorterOrLongerThanText) {
  Use(style::Profile::TrueColor);
  const std::string blue = Fg(0, 0, 255);
  // n = 2: index 1 is already `to`, index 2 stays there.
  EXPECT_EQ(Gradient("abc", "#FF0000", "#0000FF", 2).substr(Gradient("ab", "#FF0000", "#0000FF", 0).size()),
            blue + "c" + std::string(kReset));
  // n = 3 over two characters: the last one is half way (#800080).
  EXPECT_EQ(Gradient("ab", "#FF0000", "#0000FF", 3),
            Fg(255, 0, 0) + "a" + std::string(kReset) + Fg(128, 0, 128) + "b" + std::string(kReset));
}

}  // namespace
}  // namespace dovrel::ui
