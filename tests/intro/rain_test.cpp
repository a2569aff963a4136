/*
 * Builds rain from seeded Pcg generators, then checks either the fields NewRain filled in or the
 * cells Draw painted into a Grid at a chosen time. One generator serves both NewRain and Draw, so
 * its seed and the order of these calls decide the outcome of a run. Tests that must predict
 * single cells replace the random drops first, through UniformRain.
 */
#include "intro/rain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ui/color.hpp"
#include "ui/theme.hpp"

namespace dovrel::intro {
namespace {

using namespace std::chrono_literals;

ui::Theme DovrelTheme() {
  auto [theme, found] = ui::ThemeByName("dovrel");
  // EXPECT and not ASSERT: a failing ASSERT returns nothing, which a function with a result can't
  // do.
  EXPECT_TRUE(found);
  return theme;
}

bool IsGlyph(char32_t r) { return std::find(kGlyphs.begin(), kGlyphs.end(), r) != kGlyphs.end(); }

TEST(Rain, AboutSevenInTenColumnsRain) {
  Pcg rng(11, 13);
  const Rain r = NewRain(4000, 2, rng, DovrelTheme());
  const auto wet = std::count_if(r.drops.begin(), r.drops.end(), [](const Drop& d) { return d.length > 0; });
  // With 4000 columns the share has a standard deviation of about 0.007, so 0.03 leaves room for
  // roughly four.
  EXPECT_NEAR(static_cast<double>(wet) / 4000, 0.7, 0.03);
  for (std::size_t i = 0; i < r.drops.size(); ++i) {
    const Drop& d = r.drops[i];
    if (d.length == 0) {
      EXPECT_TRUE(r.palettes[i][0].empty());
      continue;
    }
    ASSERT_GE(d.length, 6);
    ASSERT_LE(d.length, 19);
    ASSERT_GE(d.speed, 16.0);
    ASSERT_LT(d.speed, 42.0);
    ASSERT_LE(d.y0, 0.0);
    // The rain is 2 rows high, so a drop starts less than 0.6 of the height above the top.
    ASSERT_GT(d.y0, -2 * 0.6);
    ASSERT_LT(d.delay, 500ms);
  }
  EXPECT_TRUE(std::all_of(r.cells.begin(), r.cells.end(), IsGlyph));
}

TEST(Rain, ColumnsShadeAcrossAndTrailsDarken) {
  const ui::Theme theme = DovrelTheme();
  Pcg rng(5, 8);
  const int w = 50;
  const Rain r = NewRain(w, 10, rng, theme);
  // The head colour is one for the whole rain and comes from grad_start, not from the column's own
  // base.
  EXPECT_EQ(r.head, ui::Lerp(theme.grad_start, "#FFFFFF", 0.75));
  int checked = 0;
  for (int i = 0; i < w; ++i) {
    if (r.drops[i].length == 0) continue;
    // Column 0 gives grad_start and column 49 grad_end; without the cast the integer division
    // would give 0 for all but the last.
    const std::string base = ui::Lerp(theme.grad_start, theme.grad_end, i / double(w - 1));
    EXPECT_EQ(r.palettes[i][0], base);
    EXPECT_EQ(r.palettes[i][4], ui::Lerp(base, "#000000", 0.45));
    // Darkening grows evenly by 0.1125 per palette entry: 4 steps make 0.45, 7 make 0.7875.
    EXPECT_EQ(r.palettes[i][7], ui::Lerp(base, "#000000", 0.7875));
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

TEST(Rain, OneColumnShadesWithGradStart) {
  const ui::Theme theme = DovrelTheme();
  for (std::uint64_t seed = 1;; ++seed) {  // find a seed whose only column rains
    Pcg rng(seed, seed);
    const Rain r = NewRain(1, 30, rng, theme);
    if (r.drops[0].length == 0) continue;
    // With w = 1 the share i / (w - 1) would be 0 / 0, so the single column has to take grad_start
    // itself.
    EXPECT_EQ(r.palettes[0][0], theme.grad_start);
    break;
  }
}

// The level is 0 up to 1000 ms, climbs evenly to 1.2 at 1900 ms and stays there: 1450 ms is
// halfway, hence 0.6.
TEST(Rain, DissolveLevels) {
  struct Case {
    std::chrono::nanoseconds t;
    double level;
  } cases[] = {{0ms, 0}, {1000ms, 0}, {1450ms, 0.6}, {1900ms, 1.2}, {3000ms, 1.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t.count());
    EXPECT_NEAR(DissolveLevel(c.t), c.level, 1e-9);
  }
}

// A rain whose every column falls with the same known drop, so the painted
// cells can be predicted.
Rain UniformRain(int w, int h, Pcg& rng) {
  Rain r = NewRain(w, h, rng, DovrelTheme());
  for (int i = 0; i < w; ++i) {
    r.drops[i] = Drop{0, 20, 10, 0ms};
    r.palettes[i].fill("#112233");
  }
  return r;
}

TEST(Rain, WholeUpToOneSecond) {
  Pcg rng(1, 2);
  const int w = 40, h = 30;
  Rain r = UniformRain(w, h, rng);
  Grid g = NewGrid(w, h);
  r.Draw(g, 1000ms, rng);  // head at row 20, trail rows 10..20
  for (int i = 0; i < w; ++i) {
    for (int y = 0; y < h; ++y) {
      const Cell& c = g.cells[i + y * w];
      SCOPED_TRACE(testing::Message() << i << "," << y);
      if (y >= 10 && y <= 20) {
        // Compared with the glyphs as they stand after Draw, which may itself have changed some.
        ASSERT_EQ(c.r, r.cells[i + y * w]);
        ASSERT_EQ(c.color, y == 20 ? r.head : "#112233");
      } else {
        ASSERT_EQ(c.r, 0u);
      }
    }
  }
}

TEST(Rain, DissolveEmptiesTheCentreFirst) {
  Pcg rng(1, 2);
  const int w = 40, h = 30;
  Rain r = UniformRain(w, h, rng);
  for (Drop& d : r.drops) d.length = 40;  // trails cover the whole height
  Grid g = NewGrid(w, h);
  r.Draw(g, 1450ms, rng);
  int kept = 0;
  for (int i = 0; i < w; ++i) {
    for (int y = 0; y < h; ++y) {
      const double nx = (i - w * 0.5) / (w * 0.5), ny = (y - h * 0.5) / (h * 0.5);
      // Dividing by the root of 2 puts the corner cell (0, 0) at distance 1.
      const double d = std::sqrt(nx * nx + ny * ny) / std::sqrt(2.0);
      const bool drawn = g.cells[i + y * w].r != 0;
      const int head = static_cast<int>(20 * 1.45);
      if (y > head) continue;
      SCOPED_TRACE(testing::Message() << i << "," << y << " d=" << d);
      // The level at 1450 ms is 0.6. Cells between 0.6 and 0.65 are left unchecked, so the edge
      // may be ragged there.
      if (d < 0.6) {
        EXPECT_FALSE(drawn);
      } else if (d >= 0.65) {
        EXPECT_TRUE(drawn);
      }
      kept += drawn;
    }
  }
  EXPECT_GT(kept, 0);
  g.Clear();
  // The level is now about 1.07, above the largest distance of 1.
  r.Draw(g, 1800ms, rng);  // past the corners: nothing left
  EXPECT_TRUE(std::all_of(g.cells.begin(), g.cells.end(), [](const Cell& c) { return c.r == 0; }));
}

TEST(Rain, FlickerChangesAFewCellsPerFrame) {
  Pcg rng(21, 34);
  Rain r = NewRain(60, 20, rng, DovrelTheme());
  const std::vector<char32_t> before = r.cells;
  Grid g = NewGrid(60, 20);
  r.Draw(g, 0ms, rng);
  int changed = 0;
  for (std::size_t k = 0; k < before.size(); ++k) changed += before[k] != r.cells[k];
  EXPECT_GT(changed, 0);
  // At most one cell in sixty changes per frame, here 20 of 1200.
  EXPECT_LE(changed, 60 * 20 / 60);
  EXPECT_TRUE(std::all_of(r.cells.begin(), r.cells.end(), IsGlyph));
}

TEST(Rain, ColumnsWaitForTheirDelay) {
  Pcg rng(1, 2);
  Rain r = UniformRain(3, 30, rng);
  r.drops[1].delay = 400ms;
  Grid g = NewGrid(3, 30);
  r.Draw(g, 300ms, rng);
  for (int y = 0; y < 30; ++y) EXPECT_EQ(g.cells[1 + y * 3].r, 0u) << y;
  EXPECT_NE(g.cells[0 + 3 * 3].r, 0u);  // column 0 already falls: head near row 6
}

}  // namespace
}  // namespace dovrel::intro
