/*
 * Draws characters into a grid of cells and compares the exact string that render() builds from
 * it. Writes go through set() for one cell or text() for a string, and render() joins the rows
 * with newlines, grouping neighbouring cells of one colour into a run. Escape sequences are looked
 * up by colour in a cache that lives in the grid, so the profile in force at a colour's first use
 * matters.
 */
#include "ui/intro/grid.hpp"

#include <gtest/gtest.h>

#include "style/style.hpp"

namespace dovrel::intro {
namespace {

class GridTest : public testing::Test {
 protected:
  void SetUp() override { style::SetProfile(style::Profile::TrueColor); }
  void TearDown() override { style::SetProfile(saved_); }

  // Names the profile itself, so the expected sequence stays the same after a test switches to
  // NoColor.
  static std::string fg(const std::string& hex) {
    return style::ForegroundSequence(hex, style::Profile::TrueColor);
  }

  static int count(const std::string& s, std::string_view what) {
    int n = 0;
    for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
    return n;
  }

  // Initialised when the fixture is constructed, before SetUp changes the profile; reading it any
  // later would save the wrong one.
  style::Profile saved_ = style::CurrentProfile();
  const std::string red_ = "#FF0000";
  const std::string blue_ = "#0000FF";
};

TEST_F(GridTest, EmptyGridIsPlainSpaces) {
  grid g = newGrid(4, 3);
  EXPECT_EQ(g.render(), "    \n    \n    ");
  EXPECT_EQ(newGrid(0, 0).render(), "");
}

// The leading blank stays outside the run, while the blanks between and after the letters are
// inside it; the reset comes at the end of the row.
TEST_F(GridTest, SameColourAcrossABlankIsOneRun) {
  grid g = newGrid(5, 1);
  g.set(1, 0, U'A', red_);
  g.set(3, 0, U'B', red_);
  EXPECT_EQ(g.render(), " " + fg(red_) + "A B " + std::string(style::kReset));
}

// A cell with character 0 shows as a space, so its blue would be invisible and must not break the
// red run.
TEST_F(GridTest, ColouredEmptyCellTakesTheRunsColour) {
  grid g = newGrid(3, 1);
  g.set(0, 0, U'A', red_);
  g.set(1, 0, 0, blue_);
  g.set(2, 0, U'B', red_);
  const std::string out = g.render();
  EXPECT_EQ(out, fg(red_) + "A B" + std::string(style::kReset));
  EXPECT_EQ(count(out, fg(blue_)), 0);
}

// A run never crosses a newline: the second row opens red anew and closes it after its trailing
// blanks.
TEST_F(GridTest, ColourChangesCloseTheRun) {
  grid g = newGrid(4, 2);
  g.text(0, 0, "ab", red_);
  g.text(2, 0, "cd", blue_);
  g.text(0, 1, "x", red_);
  const std::string reset(style::kReset);
  EXPECT_EQ(g.render(),
            fg(red_) + "ab" + reset + fg(blue_) + "cd" + reset + "\n" + fg(red_) + "x   " + reset);
}

TEST_F(GridTest, UncolouredCharactersArePlain) {
  grid g = newGrid(3, 1);
  g.text(0, 0, "a─b", "");
  EXPECT_EQ(g.render(), "a─b");
}

TEST_F(GridTest, NoColourProfileNeverEscapes) {
  style::SetProfile(style::Profile::NoColor);
  grid g = newGrid(6, 2);
  g.text(0, 0, "ab", red_);
  g.text(3, 1, "cd", blue_);
  EXPECT_EQ(g.render(), "ab    \n   cd ");
  // at() throws for a missing key, so this also requires the empty sequence to have been cached.
  EXPECT_EQ(g.prefix.at(red_), "");
}

TEST_F(GridTest, OutOfRangeWritesChangeNothing) {
  struct Case {
    const char* name;
    int x, y;
  } cases[] = {{"left", -1, 0}, {"right", 3, 0}, {"above", 0, -1}, {"below", 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid g = newGrid(3, 2);
    g.set(c.x, c.y, U'Z', red_);
    g.text(c.x, c.y, "Z", red_);
    EXPECT_EQ(g.render(), "   \n   ");
  }
}

TEST_F(GridTest, TextClipsAtBothEdges) {
  grid g = newGrid(4, 1);
  // Starting at -2, a and b fall off the left, c to f fill columns 0 to 3, and g is dropped.
  g.text(-2, 0, "abcdefg", "");
  EXPECT_EQ(g.render(), "cdef");
  g.clear();
  g.text(2, 0, "é✓xyz", "");
  EXPECT_EQ(g.render(), "  é✓");
}

TEST_F(GridTest, ControlCharactersNeverReachTheTerminal) {
  grid g = newGrid(3, 1);
  // The literal is split because \x1bb would be read as one longer hex escape.
  g.text(0, 0, "a\x1b" "b", "");
  EXPECT_EQ(g.render().find('\x1b'), std::string::npos);
}

TEST_F(GridTest, ClearEmptiesCellsButKeepsCache) {
  grid g = newGrid(2, 1);
  g.set(0, 0, U'A', red_);
  g.render();
  g.clear();
  EXPECT_EQ(g.render(), "  ");
  EXPECT_EQ(g.prefix.size(), 1u);
  EXPECT_EQ(g.cells[0].color, "");
}

TEST_F(GridTest, SgrCachesEachColourOnce) {
  grid g = newGrid(1, 1);
  EXPECT_EQ(g.sgr(red_), fg(red_));
  EXPECT_FALSE(fg(red_).empty());
  style::SetProfile(style::Profile::NoColor);  // the cache outlives a profile change
  EXPECT_EQ(g.sgr(red_), fg(red_));
  EXPECT_EQ(g.sgr("not a colour"), "");
  EXPECT_EQ(g.sgr(""), "");
  // Empty results are cached too: red, the invalid name and the empty string make three.
  EXPECT_EQ(g.prefix.size(), 3u);
}

TEST_F(GridTest, EveryLineHasTheGridWidth) {
  style::SetProfile(style::Profile::NoColor);
  grid g = newGrid(7, 4);
  g.text(5, 2, "xyz", blue_);
  g.set(0, 3, U'█', red_);
  const std::string out = g.render();
  EXPECT_EQ(out, "       \n       \n     xy\n█      ");
}

}  // namespace
}  // namespace dovrel::intro
