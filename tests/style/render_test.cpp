#include <gtest/gtest.h>

#include <string>

#include "style/style.hpp"

namespace dovrel::style {
namespace {

// Rendering reads the process-wide profile; each test sets its own and puts
// the previous one back.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = CurrentProfile(); }
  void TearDown() override { SetProfile(saved_); }

 private:
  Profile saved_ = Profile::NoColor;
};

TEST_F(RenderTest, ForegroundPerProfile) {
  struct Case {
    const char* name;
    Profile profile;
    const char* hex;
    std::string want;
  };
  const Case cases[] = {
      {"true colour", Profile::TrueColor, "#00FFA3", "\x1b[38;2;0;255;163mx\x1b[0m"},
      {"lower-case hex", Profile::TrueColor, "#00ffa3", "\x1b[38;2;0;255;163mx\x1b[0m"},
      {"256: cube", Profile::Ansi256, "#FF0000", "\x1b[38;5;196mx\x1b[0m"},
      {"256: grey ramp", Profile::Ansi256, "#808080", "\x1b[38;5;244mx\x1b[0m"},
      {"256: theme green", Profile::Ansi256, "#00FFA3", "\x1b[38;5;49mx\x1b[0m"},
      {"16: bright red", Profile::Ansi16, "#FF0000", "\x1b[91mx\x1b[0m"},
      {"16: dark red", Profile::Ansi16, "#800000", "\x1b[31mx\x1b[0m"},
      {"16: white", Profile::Ansi16, "#FFFFFF", "\x1b[97mx\x1b[0m"},
      {"no colour", Profile::NoColor, "#00FFA3", "x"},
      {"malformed colour", Profile::TrueColor, "red", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetProfile(c.profile);
    EXPECT_EQ(Style().Foreground(c.hex).Render("x"), c.want);
  }
}

TEST_F(RenderTest, ColourTerminalsNeverLoseAColour) {
  // Dark, muted and near-grey colours are where lowering tends to give up.
  const char* colours[] = {"#3B4252", "#2A3346", "#8B949E", "#7B61FF", "#000000",
                           "#0A0A0A", "#FFB86C", "#E6EDF3", "#B5179E", "#6B6B6B"};
  for (Profile profile : {Profile::Ansi16, Profile::Ansi256, Profile::TrueColor}) {
    for (const char* hex : colours) {
      SCOPED_TRACE(hex);
      EXPECT_FALSE(ForegroundSequence(hex, profile).empty());
    }
  }
  EXPECT_EQ(ForegroundSequence("#3B4252", Profile::NoColor), "");
  EXPECT_EQ(ForegroundSequence("#3B425", Profile::TrueColor), "");
}

TEST_F(RenderTest, AttributesCombineIntoOneSequence) {
  SetProfile(Profile::TrueColor);
  EXPECT_EQ(Style().Bold().Foreground("#FF0000").Render("hi"), "\x1b[1;38;2;255;0;0mhi\x1b[0m");
  EXPECT_EQ(Style().Bold().Underline().Render("hi"), "\x1b[1;4mhi\x1b[0m");
  EXPECT_EQ(Style().Render("hi"), "hi");
  EXPECT_EQ(Style().Bold().Render(""), "");
  SetProfile(Profile::NoColor);
  EXPECT_EQ(Style().Bold().Underline().Foreground("#FF0000").Render("hi"), "hi");
}

TEST_F(RenderTest, OuterStyleSurvivesResetsOfNestedPieces) {
  SetProfile(Profile::TrueColor);
  const std::string inner = Style().Foreground("#FF0000").Render("a") + "b";
  EXPECT_EQ(Style().Bold().Render(inner), "\x1b[1m\x1b[38;2;255;0;0ma\x1b[0m\x1b[1mb\x1b[0m");
}

TEST_F(RenderTest, BlockLayout) {
  SetProfile(Profile::NoColor);
  struct Case {
    const char* name;
    Style style;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"border", Style().RoundedBorder(), "ab", "╭──╮\n│ab│\n╰──╯"},
      {"border with padding", Style().RoundedBorder().Padding(1, 2), "ab",
       "╭──────╮\n│      │\n│  ab  │\n│      │\n╰──────╯"},
      {"lines padded to the widest", Style(), "a\nbbb", "a  \nbbb"},
      {"four-sided padding", Style().Padding(0, 1, 1, 2), "x", "  x \n    "},
      {"width pads", Style().Width(6), "ab", "ab    "},
      {"width wraps", Style().Width(5), "aaa bbb", "aaa  \nbbb  "},
      {"width includes padding", Style().Width(6).Padding(0, 1), "aa bb", " aa   \n bb   "},
      {"centred", Style().Width(6).Align(Position::Center), "ab", "  ab  "},
      {"right", Style().Align(Position::End), "a\nbbb", "  a\nbbb"},
      {"margin", Style().Margin(1, 2), "x", "     \n  x  \n     "},
      {"margin outside border", Style().RoundedBorder().Margin(0, 1), "x", " ╭─╮ \n │x│ \n ╰─╯ "},
      {"wide characters measured in cells", Style().RoundedBorder(), "日本\na", "╭────╮\n│日本│\n│a   │\n╰────╯"},
      {"tabs become four spaces", Style(), "a\tb", "a    b"},
      {"crlf", Style(), "a\r\nbb", "a \nbb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.style.Render(c.text), c.want);
  }
}

TEST_F(RenderTest, BorderColourOnlyOnTheBorder) {
  SetProfile(Profile::TrueColor);
  const std::string got = Style().RoundedBorder().BorderForeground("#0000FF").Foreground("#FF0000").Render("x");
  const std::string blue = "\x1b[38;2;0;0;255m";
  const std::string red = "\x1b[38;2;255;0;0m";
  EXPECT_EQ(got,
            blue + "╭─╮\x1b[0m\n" + blue + "│\x1b[0m" + red + "x\x1b[0m" + blue + "│\x1b[0m\n" + blue + "╰─╯\x1b[0m");
}

TEST_F(RenderTest, SettersReturnModifiedCopies) {
  const Style base = Style().Foreground("#111111");
  const Style bold = base.Bold();
  EXPECT_FALSE(base.IsBold());
  EXPECT_TRUE(bold.IsBold());
  EXPECT_EQ(bold.ForegroundColour(), "#111111");
}

TEST(DetectProfile, FollowsTheEnvironment) {
  struct Case {
    const char* name;
    Environment env;
    Profile want;
  };
  const Case cases[] = {
      {"not a terminal", {false, "xterm-256color", "truecolor", false, false}, Profile::NoColor},
      {"NO_COLOR wins", {true, "xterm-256color", "truecolor", true, false}, Profile::NoColor},
      {"truecolor", {true, "xterm", "truecolor", false, false}, Profile::TrueColor},
      {"24bit", {true, "xterm", "24bit", false, false}, Profile::TrueColor},
      {"256color", {true, "xterm-256color", "", false, false}, Profile::Ansi256},
      {"screen 256color", {true, "screen.xterm-256color", "", false, false}, Profile::Ansi256},
      {"dumb", {true, "dumb", "", false, false}, Profile::NoColor},
      {"plain xterm", {true, "xterm", "", false, false}, Profile::Ansi16},
      {"no TERM", {true, "", "", false, false}, Profile::Ansi16},
      {"native console without TERM", {true, "", "", false, true}, Profile::TrueColor},
      {"native console NO_COLOR", {true, "", "", true, true}, Profile::NoColor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetectProfile(c.env), c.want);
  }
}

}  // namespace
}  // namespace dovrel::style
