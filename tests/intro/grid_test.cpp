/*
 * Checks the character grid that the intro is drawn on: Set and Text write cells, Render turns
 * them into rows joined by newlines, and Sgr supplies colour sequences from a cache kept in the
 * grid. Render opens a colour once per run and resets it where the colour changes or the row ends.
 * The fixture forces full colour and restores the earlier profile, which is shared by the process.
 */
#include "intro/grid.hpp"

#include <gtest/gtest.h>

#include "style/style.hpp"

namespace dovrel::intro {
namespace {

class GridTest : public testing::Test {
 protected:
  void SetUp() override { style::SetProfile(style::Profile::TrueColor); }
  void TearDown() override { style::SetProfile(saved_); }

  static std::string Fg(const std::string& hex) { return style::ForegroundSequence(hex, style::Profile::TrueColor); }

  // Counts matches that do not overlap. The text searched for must not be empty, or the search
  // would stay at one position forever.
  static int Count(const std::string& s, std::string_view what) {
    int n = 0;
    for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
    return n;
  }

  style::Profile saved_ = style::CurrentProfile();
  const std::string red_ = "#FF0000";
  const std::string blue_ = "#0000FF";
};

TEST_F(GridTest, EmptyGridIsPlainSpaces) {
  Grid g = NewGrid(4, 3);
  EXPECT_EQ(g.Render(), "    \n    \n    ");
  EXPECT_EQ(NewGrid(0, 0).Render(), "");
}

// A blank shows no foreground colour, so it can join the run before it without a new sequence. The
// blank ahead of A stays outside the run, while the one after B lies inside it, before the reset.
TEST_F(GridTest, SameColourAcrossABlankIsOneRun) {
  Grid g = NewGrid(5, 1);
  g.Set(1, 0, U'A', red_);
  g.Set(3, 0, U'B', red_);
  EXPECT_EQ(g.Render(), " " + Fg(red_) + "A B " + std::string(style::kReset));
}

TEST_F(GridTest, ColouredEmptyCellTakesTheRunsColour) {
  Grid g = NewGrid(3, 1);
  g.Set(0, 0, U'A', red_);
  // Character 0 makes an empty cell, whose colour is ignored, so the red run goes on across it.
  g.Set(1, 0, 0, blue_);
  g.Set(2, 0, U'B', red_);
  const std::string out = g.Render();
  EXPECT_EQ(out, Fg(red_) + "A B" + std::string(style::kReset));
  EXPECT_EQ(Count(out, Fg(blue_)), 0);
}

TEST_F(GridTest, ColourChangesCloseTheRun) {
  Grid g = NewGrid(4, 2);
  g.Text(0, 0, "ab", red_);
  g.Text(2, 0, "cd", blue_);
  g.Text(0, 1, "x", red_);
  const std::string reset(style::kReset);
  EXPECT_EQ(g.Render(), Fg(red_) + "ab" + reset + Fg(blue_) + "cd" + reset + "\n" + Fg(red_) + "x   " + reset);
}

TEST_F(GridTest, UncolouredCharactersArePlain) {
  Grid g = NewGrid(3, 1);
  g.Text(0, 0, "a─b", "");
  EXPECT_EQ(g.Render(), "a─b");
}

TEST_F(GridTest, NoColourProfileNeverEscapes) {
  style::SetProfile(style::Profile::NoColor);
  Grid g = NewGrid(6, 2);
  g.Text(0, 0, "ab", red_);
  g.Text(3, 1, "cd", blue_);
  EXPECT_EQ(g.Render(), "ab    \n   cd ");
  EXPECT_EQ(g.prefix.at(red_), "");
}

TEST_F(GridTest, OutOfRangeWritesChangeNothing) {
  struct Case {
    const char* name;
    int x, y;
  } cases[] = {{"left", -1, 0}, {"right", 3, 0}, {"above", 0, -1}, {"below", 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid g = NewGrid(3, 2);
    g.Set(c.x, c.y, U'Z', red_);
    g.Text(c.x, c.y, "Z", red_);
    EXPECT_EQ(g.Render(), "   \n   ");
  }
}

// Clipped characters still use up their columns: starting at -2, a and b fall off the left edge, c
// lands in column 0 and g falls off the right edge.
TEST_F(GridTest, TextClipsAtBothEdges) {
  Grid g = NewGrid(4, 1);
  g.Text(-2, 0, "abcdefg", "");
  EXPECT_EQ(g.Render(), "cdef");
  g.Clear();
  g.Text(2, 0, "é✓xyz", "");
  EXPECT_EQ(g.Render(), "  é✓");
}

TEST_F(GridTest, ControlCharactersNeverReachTheTerminal) {
  Grid g = NewGrid(3, 1);
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape before it.
  g.Text(0, 0,
         "a\x1b"
         "b",
         "");
  EXPECT_EQ(g.Render().find('\x1b'), std::string::npos);
}

TEST_F(GridTest, ClearEmptiesCellsButKeepsCache) {
  Grid g = NewGrid(2, 1);
  g.Set(0, 0, U'A', red_);
  g.Render();
  g.Clear();
  EXPECT_EQ(g.Render(), "  ");
  EXPECT_EQ(g.prefix.size(), 1u);
  EXPECT_EQ(g.cells[0].color, "");
}

TEST_F(GridTest, SgrCachesEachColourOnce) {
  Grid g = NewGrid(1, 1);
  EXPECT_EQ(g.Sgr(red_), Fg(red_));
  EXPECT_FALSE(Fg(red_).empty());
  style::SetProfile(style::Profile::NoColor);  // the cache outlives a profile change
  EXPECT_EQ(g.Sgr(red_), Fg(red_));
  EXPECT_EQ(g.Sgr("not a colour"), "");
  EXPECT_EQ(g.Sgr(""), "");
  // The empty and the unparsable colour have entries too, each holding an empty sequence, so they
  // are not looked up again.
  EXPECT_EQ(g.prefix.size(), 3u);
}

TEST_F(GridTest, EveryLineHasTheGridWidth) {
  style::SetProfile(style::Profile::NoColor);
  Grid g = NewGrid(7, 4);
  g.Text(5, 2, "xyz", blue_);
  g.Set(0, 3, U'█', red_);
  const std::string out = g.Render();
  EXPECT_EQ(out, "       \n       \n     xy\n█      ");
}

}  // namespace
}  // namespace dovrel::intro
