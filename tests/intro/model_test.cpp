/*
 * Drives the intro's model by hand through Update and inspects its fields and its View, without a
 * terminal or waiting for real time. Make builds a model with a fixed seed, Tick sets the elapsed
 * time, Deliver hands in step results, and Key and Size play the user and the window. The timeline
 * goes from the flying logo to the tagline at 3.2 s and the boot lines from 3.9 s, then ends 1.2 s
 * after the last value. A skip or ctrl+c leaves it early. View stays empty until a first Size has
 * arrived.
 */
#include "intro/model.hpp"

#include <gtest/gtest.h>

#include "style/style.hpp"
#include "ui/logo.hpp"
#include "ui/theme.hpp"

namespace dovrel::intro {
namespace {

using namespace std::chrono_literals;
using runtime::Cmd;
using runtime::Msg;

const std::vector<std::string> kLabels = {"establishing secure uplink", "authenticating operator",
                                          "loading neural cores", "syncing skills", "discord presence"};
const std::vector<Result> kResults = {{"api.example.test", StatusOK},
                                      {"@ada (PRO)", StatusOK},
                                      {"fast · deep", StatusOK},
                                      {"2 loaded", StatusOK},
                                      {"disabled", StatusSkip}};

// Runs the command to see which message it yields; an empty command counts as no quit. The pointer
// form of any_cast gives null for another message type instead of throwing.
bool IsQuit(const Cmd& cmd) {
  if (!cmd) return false;
  const Msg msg = cmd();
  return std::any_cast<runtime::QuitMsg>(&msg) != nullptr;
}

// The cast drops fractions of a nanosecond, so a computed bound can be off by a hair.
nanoseconds Ms(double v) {
  return std::chrono::duration_cast<nanoseconds>(std::chrono::duration<double, std::milli>(v));
}

class IntroModelTest : public testing::Test {
 protected:
  // Without colours the view holds nothing but characters and newlines, which is what lets Rows
  // treat an index as a column.
  void SetUp() override { style::SetProfile(style::Profile::NoColor); }
  void TearDown() override { style::SetProfile(saved_); }

  // Init's command is dropped, so the steps do not run and results arrive only through Deliver.
  // The fixed seed makes the random parts repeat from run to run. Labels are reused in turn when
  // more than five steps are asked for.
  Model Make(std::size_t steps = 5) {
    Options o;
    o.styles = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
    o.tagline = "terminal-native ai engineering  ·  v0.3.1";
    for (std::size_t i = 0; i < steps; ++i) {
      o.steps.push_back({kLabels[i % kLabels.size()], [](const Context&) { return Result{}; }});
    }
    Model m = NewModel(Context::Background(), std::move(o), Pcg(1, 2));
    m.Init();
    return m;
  }

  // Times count from the model's own start. The latest tick is also the moment with which a
  // delivered result is stamped, so tests tick first and deliver after.
  static Cmd Tick(Model& m, nanoseconds t) { return m.Update(TickMsg{m.start + t}); }
  static Cmd Deliver(Model& m, std::size_t i) { return m.Update(StepMsg{i, kResults[i % kResults.size()]}); }
  static void DeliverAll(Model& m) {
    for (std::size_t i = 0; i < m.results.size(); ++i) Deliver(m, i);
  }
  static Cmd Key(Model& m, std::string k) { return m.Update(runtime::KeyMsg{std::move(k), "", false}); }
  static void Size(Model& m, int w, int h) { m.Update(runtime::WindowSizeMsg{w, h}); }

  // The view as rows of code points, so columns can be indexed.
  static std::vector<std::u32string> Rows(Model& m) {
    // Begins with one row, so an empty view gives a single empty row rather than none.
    std::vector<std::u32string> out{U""};
    for (char32_t r : CodePoints(m.View())) {
      if (r == U'\n') {
        out.emplace_back();
      } else {
        out.back() += r;
      }
    }
    return out;
  }

  static bool Contains(const std::vector<std::u32string>& rs, std::u32string_view what) {
    for (const auto& r : rs) {
      if (r.find(what) != std::u32string::npos) return true;
    }
    return false;
  }

  style::Profile saved_ = style::CurrentProfile();
};

TEST_F(IntroModelTest, InitStartsOneTaskPerStepAndAFrameTick) {
  Model m = Make(3);
  // Make has already called Init; this second call is made for its command. Invoking the batched
  // commands below runs the steps right here in the test's thread.
  const Msg batch = m.Init()();
  const auto* cmds = std::any_cast<runtime::BatchMsg>(&batch);
  ASSERT_NE(cmds, nullptr);
  ASSERT_EQ(cmds->cmds.size(), 4u);
  int steps = 0;
  for (const Cmd& c : cmds->cmds) {
    const Msg msg = c();
    if (const auto* s = std::any_cast<StepMsg>(&msg)) {
      EXPECT_EQ(s->res.status, StatusOK);  // RunStep turns the empty result into OK
      ++steps;
    } else {
      EXPECT_NE(std::any_cast<runtime::TickRequestMsg>(&msg), nullptr);
    }
  }
  EXPECT_EQ(steps, 3);
}

// Line i is due at 3900 + 320 × i ms, so the fifth starts at 5180. The cases advance one model in
// order, and each start, once set, has to stay as it was through the later ticks.
TEST_F(IntroModelTest, LinesStartOnSchedule) {
  Model m = Make();
  DeliverAll(m);
  struct Case {
    double at;
    std::vector<double> starts;  // -1: not started
  } cases[] = {
      {3899, {-1, -1, -1, -1, -1}},           {3900, {3900, -1, -1, -1, -1}},     {4219, {3900, -1, -1, -1, -1}},
      {4220, {3900, 4220, -1, -1, -1}},       {4540, {3900, 4220, 4540, -1, -1}}, {4860, {3900, 4220, 4540, 4860, -1}},
      {5180, {3900, 4220, 4540, 4860, 5180}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    Tick(m, Ms(c.at));
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(m.line_start[i], c.starts[i] < 0 ? kUnset : Ms(c.starts[i])) << i;
  }
}

// A line's start is the time of the frame that began it, not the time it was due, and the next
// line keeps its 320 ms distance from that. This stops several lines from starting together after
// a stall.
TEST_F(IntroModelTest, LateFramesPushLaterLinesBack) {
  Model m = Make();
  Tick(m, 4000ms);
  EXPECT_EQ(m.line_start[0], 4000ms);
  Tick(m, 4250ms);  // due at 4.22 by the clock, but not before 4.0 + 0.32
  EXPECT_EQ(m.line_start[1], kUnset);
  Tick(m, 4320ms);
  EXPECT_EQ(m.line_start[1], 4320ms);
  EXPECT_EQ(m.line_start[2], kUnset);
}

TEST_F(IntroModelTest, LabelTypesInTwoHundredFiftyTwoMilliseconds) {
  Model m = Make();
  Deliver(m, 0);
  Size(m, 100, 40);
  Tick(m, 3900ms);
  // The 36 columns of label and dots type at 7 ms each, which makes 252 ms. The value follows at
  // the same pace, so its 16 characters end at 3900 + 252 + 112 = 4264 ms.
  EXPECT_EQ(m.ValueStart(0), 3900ms + 252ms);
  EXPECT_EQ(m.LineEnd(0), 3900ms + 252ms + 16 * 7ms);

  const int row = m.Place().BootY();
  // Six columns of tag and a space come before the label.
  const int x = m.Place().boot_x + 7;
  Tick(m, 3900ms + 251ms);  // 35 of 36 characters typed, cursor on the 36th
  auto rs = Rows(m);
  EXPECT_EQ(rs[row].substr(x, 36), CodePoints(Dotted(kLabels[0])).substr(0, 35) + U"▌");
  Tick(m, 3900ms + 252ms);  // all typed, no cursor, value not yet begun
  rs = Rows(m);
  EXPECT_EQ(rs[row].substr(x, 38), CodePoints(Dotted(kLabels[0])) + U"  ");
  // 21 ms at 7 ms each give three characters of the value, which starts 37 columns after the
  // label's first: 36 for label and dots, one for the space.
  Tick(m, 3900ms + 252ms + 21ms);
  rs = Rows(m);
  EXPECT_EQ(rs[row].substr(x + 37, 4), U"api ");
}

// A value begins when its label is typed and its result is there, whichever comes later. Here the
// label was done at 4152 ms, so the arrival at 4500 decides; until then neither the value's start
// nor the line's end is known.
TEST_F(IntroModelTest, LateResultStartsTypingOnArrival) {
  Model m = Make();
  Tick(m, 3900ms);
  Tick(m, 4500ms);
  EXPECT_EQ(m.ValueStart(0), kUnset);
  EXPECT_EQ(m.LineEnd(0), kUnset);
  Deliver(m, 0);
  EXPECT_EQ(m.resolved_at[0], 4500ms);
  EXPECT_EQ(m.ValueStart(0), 4500ms);
  EXPECT_EQ(m.LineEnd(0), 4500ms + 16 * 7ms);
}

// The samples lie 90 ms apart and catch the marker at inner positions 1, 2, 3, 2, 1, 0, a full
// swing. The result's arrival does not stop it: the final tag appears only when the value is typed
// out, at 4462 ms.
TEST_F(IntroModelTest, SpinnerUntilTheValueHasTyped) {
  Model m = Make(1);
  Size(m, 100, 40);
  Tick(m, 3900ms);
  const int row = m.Place().BootY();
  const int x = m.Place().boot_x;
  const struct {
    nanoseconds at;
    std::u32string_view tag;
  } frames[] = {{3900ms, U"[ =  ]"}, {3990ms, U"[  = ]"}, {4080ms, U"[   =]"},
                {4170ms, U"[  = ]"}, {4260ms, U"[ =  ]"}, {4350ms, U"[=   ]"}};
  for (const auto& f : frames) {
    Tick(m, f.at);
    EXPECT_EQ(Rows(m)[row].substr(x, 6), f.tag) << f.at.count();
  }
  Deliver(m, 0);  // at 4.35: the value types until 4.35 + 16 × 7 ms
  Tick(m, 4350ms + 111ms);
  EXPECT_EQ(Rows(m)[row].substr(x, 6), U"[ =  ]");
  Tick(m, 4350ms + 112ms);
  EXPECT_EQ(Rows(m)[row].substr(x, 6), U"[ OK ]");
}

TEST_F(IntroModelTest, ProgressShowsFromPointNineSeconds) {
  Model m = Make();
  Size(m, 120, 40);
  // 5242 ms plus 320 for each of the five steps.
  EXPECT_EQ(m.ExpectedEnd(), 6842ms);
  Tick(m, 899ms);
  auto rs = Rows(m);
  EXPECT_FALSE(Contains(rs, U"INITIALIZING"));
  EXPECT_FALSE(Contains(rs, U"─"));
  EXPECT_FALSE(Contains(rs, U"█"));

  Tick(m, 900ms);
  rs = Rows(m);
  const int y = m.Place().BarY(5);
  const int x = m.Place().bar_x;
  // 900 of 6842 ms is 13.15 %. Of 44 cells that is 5.79, rounded to 6, and the label shows 13%.
  EXPECT_EQ(rs[y].substr(x, 44), std::u32string(6, U'━') + std::u32string(38, U'─'));
  EXPECT_EQ(rs[y + 1].substr(x, 19), U"INITIALIZING DOVREL");
  EXPECT_EQ(rs[y + 1].substr(x + 40, 4), U" 13%");  // last character under the bar's last cell

  // Progress is held at 100 % from the expected end on, so neither the bar nor the number outgrows
  // its 44 columns.
  Tick(m, 7000ms);  // past the estimate while steps still run
  rs = Rows(m);
  EXPECT_EQ(rs[y].substr(x, 44), std::u32string(44, U'━'));
  EXPECT_EQ(rs[y + 1].substr(x, 44), U"READY" + std::u32string(35, U' ') + U"100%");
}

// The estimate starts from the number of steps, 5562 ms for one, and grows when a known line end
// plus the 1.2 s hold lies later. That keeps the bar from being full long before a late line is
// done.
TEST_F(IntroModelTest, ExpectedEndRisesWithLateLines) {
  Model m = Make(1);
  EXPECT_EQ(m.ExpectedEnd(), 320ms + 5242ms);
  Tick(m, 3900ms);
  Tick(m, 5000ms);
  Deliver(m, 0);  // value "api.example.test" from 5.0 s: ends 5.112 s
  EXPECT_EQ(m.ExpectedEnd(), 5112ms + 1200ms);
}

TEST_F(IntroModelTest, EndsAboutOnePointTwoSecondsAfterTheLastValue) {
  Model m = Make();
  Size(m, 120, 40);
  Tick(m, 100ms);
  DeliverAll(m);
  nanoseconds quit_at = kUnset;
  // Frames at about 60 per second, from just after the tick at 100 ms up to 8 s, which bounds the
  // loop if the intro never quits.
  for (int k = 7; k < 60 * 8; ++k) {
    const nanoseconds t = nanoseconds{16'666'666} * k;
    if (IsQuit(Tick(m, t))) {
      quit_at = t;
      break;
    }
    m.View();
  }
  // last line from 5.18 s: 36 characters and "disabled", then the 1.2 s hold
  EXPECT_GE(quit_at, 6688ms);
  // The ideal end is 5180 + 252 + 56 + 1200 = 6688 ms. Each of the five lines can start up to one
  // frame late and pass that on to the next, and the end itself waits for a frame: six times 16.7
  // ms is about 100 ms, which fits below this limit.
  EXPECT_LT(quit_at, 6800ms);
  EXPECT_TRUE(m.Finished());
}

// At 2.6 s neither the tagline nor the boot lines have begun, so apart from the progress bar the
// screen must hold the finished logo and blanks.
TEST_F(IntroModelTest, LogoHasLandedByTwoPointFiveSeconds) {
  Model m = Make();
  Size(m, 120, 40);
  DeliverAll(m);
  Tick(m, 2600ms);
  const auto rs = Rows(m);
  const Layout at = m.Place();
  const std::vector<std::string> logo = ui::Logo();
  ASSERT_EQ(rs.size(), 40u);
  for (int y = 0; y < 40; ++y) {
    SCOPED_TRACE(y);
    ASSERT_EQ(rs[y].size(), 120u);
    std::u32string want(120, U' ');
    if (y >= at.LogoY() && y < at.LogoY() + 6) {
      want.replace(at.logo_x, m.logo[0].size(), CodePoints(logo[y - at.LogoY()]));
    } else if (y == at.BarY(5) || y == at.BarY(5) + 1) {
      continue;  // the progress bar
    }
    EXPECT_EQ(rs[y], want);  // no rain left, nothing flying
  }
}

// One character appears every 22 ms from 3.2 s on, so 110 ms show five. The 41 characters are
// complete at 4102 ms, before the first of the two blink checks.
TEST_F(IntroModelTest, TaglineTypesThenCursorBlinks) {
  Model m = Make();
  Size(m, 120, 40);
  const Layout at = m.Place();
  const std::u32string tagline = CodePoints(m.opt.tagline);
  Tick(m, 3200ms + 5 * 22ms);
  EXPECT_EQ(Rows(m)[at.TaglineY()].substr(at.tagline_x, 7), tagline.substr(0, 5) + U"▌ ");
  Tick(m, 4200ms);  // typed out; 4.2 ÷ 0.5 = 8: shown
  EXPECT_EQ(Rows(m)[at.TaglineY()].substr(at.tagline_x, tagline.size() + 1), tagline + U"▌");
  Tick(m, 4600ms);  // 9: hidden
  EXPECT_EQ(Rows(m)[at.TaglineY()].substr(at.tagline_x, tagline.size() + 1), tagline + U" ");
}

// With too little room the offsets stop at zero instead of going negative. The bar still fits and
// is centred: (50 - 44) ÷ 2 = 3.
TEST_F(IntroModelTest, NarrowShortWindowPinsTheBlock) {
  Model m = Make();
  Size(m, 50, 10);
  const Layout at = m.Place();
  EXPECT_EQ(at.top, 0);
  EXPECT_EQ(at.boot_x, 0);
  EXPECT_EQ(at.bar_x, 3);
  DeliverAll(m);
  Tick(m, 3900ms);
  Tick(m, 4300ms);
  const auto rs = Rows(m);
  ASSERT_EQ(rs.size(), 10u);
  // the value runs past the right edge and is cut; the bar lies below the screen
  EXPECT_EQ(rs[8], U"[ OK ] establishing secure uplink.......... api.ex");
  EXPECT_EQ(rs[9].substr(0, 8), U"[ =  ] ▌");  // line 1 just began
}

// Messages that come before the window size still count: the result is stored, and its time is 0
// since no tick has come yet.
TEST_F(IntroModelTest, ViewIsEmptyBeforeTheFirstSize) {
  Model m = Make();
  Deliver(m, 2);
  EXPECT_EQ(m.results[2].value, kResults[2].value);
  EXPECT_EQ(m.resolved_at[2], 0ms);
  Tick(m, 1000ms);
  EXPECT_EQ(m.View(), "");
}

TEST_F(IntroModelTest, ResizeRebuildsGridAndRain) {
  Model m = Make();
  Size(m, 80, 24);
  Tick(m, 500ms);
  EXPECT_EQ(Rows(m).size(), 24u);
  Size(m, 130, 33);
  EXPECT_EQ(m.grid.w, 130);
  EXPECT_EQ(m.grid.h, 33);
  EXPECT_EQ(m.rain.w, 130);
  EXPECT_EQ(m.rain.drops.size(), 130u);
  // An empty colour cache shows that the grid was replaced, not just cleared. This has to be
  // checked before Rows, because drawing can fill the cache again.
  EXPECT_TRUE(m.grid.prefix.empty());
  const auto rs = Rows(m);
  ASSERT_EQ(rs.size(), 33u);
  for (const auto& r : rs) EXPECT_EQ(r.size(), 130u);
}

// A skip swaps the animation for the summary from Static, centred in the window, with open steps
// shown as pending. Results may arrive in any order; the one that completes the set brings the
// quit, without waiting for another tick.
TEST_F(IntroModelTest, SkipWhileStepsRunWaitsForTheLastResult) {
  Model m = Make();
  Size(m, 120, 40);
  Tick(m, 1000ms);
  Deliver(m, 0);
  Deliver(m, 3);
  EXPECT_FALSE(IsQuit(Key(m, "x")));
  EXPECT_TRUE(m.skipped);

  auto rs = Rows(m);
  ASSERT_EQ(rs.size(), 40u);
  EXPECT_TRUE(Contains(rs, U"[ OK ] establishing secure uplink.......... api.example.test"));
  EXPECT_TRUE(Contains(rs, U"[ .. ] authenticating operator............. "));
  EXPECT_FALSE(Contains(rs, U"INITIALIZING"));
  EXPECT_EQ(m.View(), style::Place(120, 40, style::Position::Center, style::Position::Center,
                                   Static(m.opt.tagline, m.opt.steps, m.results, m.opt.styles)));

  EXPECT_FALSE(IsQuit(Tick(m, 1100ms)));  // ticks go on, the intro waits
  EXPECT_FALSE(IsQuit(Deliver(m, 1)));
  EXPECT_FALSE(IsQuit(Deliver(m, 2)));
  EXPECT_TRUE(Contains(Rows(m), U"[ OK ] authenticating operator............. @ada (PRO)"));
  EXPECT_TRUE(IsQuit(Deliver(m, 4)));
  EXPECT_FALSE(m.aborted);
}

// With no result outstanding, the key's own update returns the quit.
TEST_F(IntroModelTest, SkipAfterAllResultsEndsAtOnce) {
  Model m = Make();
  Size(m, 120, 40);
  DeliverAll(m);
  Tick(m, 2000ms);
  EXPECT_TRUE(IsQuit(Key(m, "enter")));
  EXPECT_TRUE(m.Finished());
}

// The three times fall at the very start, during the logo's part and among the boot lines. In each
// case the view goes blank and the results stay as they are, with missing ones left pending.
TEST_F(IntroModelTest, CtrlCAbortsAtOnceKeepingWhatArrived) {
  const nanoseconds times[] = {0ms, 1000ms, 4000ms};
  for (nanoseconds at : times) {
    SCOPED_TRACE(at.count());
    Model m = Make();
    Size(m, 120, 40);
    Tick(m, at);
    Deliver(m, 1);
    EXPECT_TRUE(IsQuit(Key(m, "ctrl+c")));
    EXPECT_TRUE(m.aborted);
    EXPECT_EQ(m.View(), "");
    EXPECT_EQ(m.results[1].value, kResults[1].value);
    EXPECT_EQ(m.results[0].status, StatusPending);
  }
}

// The quit depends on finished lines, not on the expected end: with no lines to wait for, the
// first frame ends the intro although the estimate says 5242 ms.
TEST_F(IntroModelTest, EmptyStepListFinishesAtTheFirstFrame) {
  Model m = Make(0);
  Size(m, 80, 24);
  EXPECT_EQ(m.ExpectedEnd(), 5242ms);
  EXPECT_TRUE(IsQuit(Tick(m, 16ms)));
}

// There is one particle for each column of each logo row. Its start fractions lie in [0, 1) and
// its delay below 600 ms. The delay has a floor that rises with the column, up to nearly 330 ms at
// the right, so the left part of the logo tends to set off first.
TEST_F(IntroModelTest, ParticlesFollowTheLogoShape) {
  Model m = Make();
  const std::vector<std::string> logo = ui::Logo();
  ASSERT_EQ(m.logo.size(), 6u);
  ASSERT_EQ(m.particles.size(), 6u);
  double left_delay = 0, right_delay = 0;
  const std::size_t width = m.logo[0].size();
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(m.logo[i], CodePoints(logo[i]));
    ASSERT_EQ(m.particles[i].size(), width);
    for (std::size_t c = 0; c < width; ++c) {
      const Particle& p = m.particles[i][c];
      ASSERT_GE(p.sx, 0);
      ASSERT_LT(p.sx, 1);
      ASSERT_GE(p.sy, 0);
      ASSERT_LT(p.sy, 1);
      ASSERT_GE(p.delay, 0ms);
      // the column share alone sets a floor: 0.6 s × c ÷ width × 0.55
      ASSERT_GE(p.delay, Ms(600.0 * c / width * 0.55) - 1ns);
      ASSERT_LT(p.delay, 600ms);
      (c < width / 2 ? left_delay : right_delay) += std::chrono::duration<double>(p.delay).count();
    }
  }
  // Compares the summed delays of the two halves, as single neighbours may well be out of order.
  EXPECT_LT(left_delay, right_delay);
}

}  // namespace
}  // namespace dovrel::intro
