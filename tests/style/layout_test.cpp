#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "style/style.hpp"

namespace dovrel::style {
namespace {

TEST(JoinHorizontal, AlignsBlocksAndPadsToRectangle) {
  struct Case {
    const char* name;
    Position pos;
    std::string want;
  };
  const Case cases[] = {
      {"top", Position::Start, "axx\nb  \nc  "},
      {"centre", Position::Center, "a  \nbxx\nc  "},
      {"bottom", Position::End, "a  \nb  \ncxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JoinHorizontal(c.pos, {"a\nb\nc", "xx"}), c.want);
  }
}

TEST(JoinHorizontal, PadsEachLineToItsBlockWidthMeasuredInCells) {
  EXPECT_EQ(JoinHorizontal(Position::Start, {"日本\na", "|\n|"}), "日本|\na   |");
  EXPECT_EQ(JoinHorizontal(Position::Start, {"\x1b[31mab\x1b[0m\nc", "|\n|"}), "\x1b[31mab\x1b[0m|\nc |");
  EXPECT_EQ(JoinHorizontal(Position::Start, {}), "");
}

TEST(JoinVertical, AlignsLinesWithinTheWidest) {
  struct Case {
    const char* name;
    Position pos;
    std::string want;
  };
  const Case cases[] = {
      {"left", Position::Start, "abcde\nab   \n     "},
      {"centre", Position::Center, "abcde\n ab  \n     "},
      {"right", Position::End, "abcde\n   ab\n     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JoinVertical(c.pos, {"abcde", "ab", ""}), c.want);
  }
}

TEST(Place, CentresInTheAreaAndLeavesLargerBlocksAlone) {
  EXPECT_EQ(Place(5, 3, Position::Center, Position::Center, "x"), "     \n  x  \n     ");
  EXPECT_EQ(Place(4, 2, Position::End, Position::End, "x"), "    \n   x");
  EXPECT_EQ(Place(2, 1, Position::Center, Position::Center, "wide\nblock"), "wide\nblock");
  // The block moves as a whole: its lines keep their alignment to each other.
  EXPECT_EQ(PlaceHorizontal(6, Position::End, "ab\nabcd"), "  ab  \n  abcd");
  EXPECT_EQ(PlaceHorizontal(7, Position::Center, "日本"), " 日本  ");
  EXPECT_EQ(PlaceVertical(3, Position::Start, "ab"), "ab\n  \n  ");
}

}  // namespace
}  // namespace dovrel::style
