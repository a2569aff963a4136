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

bool IsQuit(const Cmd& cmd) {
  if (!cmd) return false;
  const Msg msg = cmd();
  return std::any_cast<runtime::QuitMsg>(&msg) != nullptr;
}

nanoseconds ms(double v) {
  return std::chrono::duration_cast<nanoseconds>(std::chrono::duration<double, std::milli>(v));
}

class IntroModelTest : public testing::Test {
 protected:
  void SetUp() override { style::SetProfile(style::Profile::NoColor); }
  void TearDown() override { style::SetProfile(saved_); }

  Model make(std::size_t steps = 5) {
    Options o;
    o.Styles = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
    o.Tagline = "terminal-native ai engineering  ·  v0.3.1";
    for (std::size_t i = 0; i < steps; ++i) {
      o.Steps.push_back({kLabels[i % kLabels.size()], [](const Context&) { return Result{}; }});
    }
    Model m = NewModel(Context::Background(), std::move(o), Pcg(1, 2));
    m.Init();
    return m;
  }

  static Cmd tick(Model& m, nanoseconds t) { return m.Update(TickMsg{m.start + t}); }
  static Cmd deliver(Model& m, std::size_t i) { return m.Update(StepMsg{i, kResults[i % kResults.size()]}); }
  static void DeliverAll(Model& m) {
    for (std::size_t i = 0; i < m.results.size(); ++i) deliver(m, i);
  }
  static Cmd key(Model& m, std::string k) { return m.Update(runtime::KeyMsg{std::move(k), "", false}); }
  static void size(Model& m, int w, int h) { m.Update(runtime::WindowSizeMsg{w, h}); }

  // The view as rows of code points, so columns can be indexed.
  static std::vector<std::u32string> rows(Model& m) {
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

  static bool contains(const std::vector<std::u32string>& rs, std::u32string_view what) {
    for (const auto& r : rs) {
      if (r.find(what) != std::u32string::npos) return true;
    }
    return false;
  }

  style::Profile saved_ = style::CurrentProfile();
};

TEST_F(IntroModelTest, InitStartsOneTaskPerStepAndAFrameTick) {
  Model m = make(3);
  const Msg batch = m.Init()();
  const auto* cmds = std::any_cast<runtime::BatchMsg>(&batch);
  ASSERT_NE(cmds, nullptr);
  ASSERT_EQ(cmds->cmds.size(), 4u);
  int steps = 0;
  for (const Cmd& c : cmds->cmds) {
    const Msg msg = c();
    if (const auto* s = std::any_cast<StepMsg>(&msg)) {
      EXPECT_EQ(s->res.Status, StatusOK);  // RunStep turns the empty result into OK
      ++steps;
    } else {
      EXPECT_NE(std::any_cast<runtime::TickRequestMsg>(&msg), nullptr);
    }
  }
  EXPECT_EQ(steps, 3);
}

TEST_F(IntroModelTest, LinesStartOnSchedule) {
  Model m = make();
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
    tick(m, ms(c.at));
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(m.line_start[i], c.starts[i] < 0 ? kUnset : ms(c.starts[i])) << i;
  }
}

TEST_F(IntroModelTest, LateFramesPushLaterLinesBack) {
  Model m = make();
  tick(m, 4000ms);
  EXPECT_EQ(m.line_start[0], 4000ms);
  tick(m, 4250ms);  // due at 4.22 by the clock, but not before 4.0 + 0.32
  EXPECT_EQ(m.line_start[1], kUnset);
  tick(m, 4320ms);
  EXPECT_EQ(m.line_start[1], 4320ms);
  EXPECT_EQ(m.line_start[2], kUnset);
}

TEST_F(IntroModelTest, LabelTypesInTwoHundredFiftyTwoMilliseconds) {
  Model m = make();
  deliver(m, 0);
  size(m, 100, 40);
  tick(m, 3900ms);
  EXPECT_EQ(m.ValueStart(0), 3900ms + 252ms);
  EXPECT_EQ(m.LineEnd(0), 3900ms + 252ms + 16 * 7ms);

  const int row = m.Place().BootY();
  const int x = m.Place().BootX + 7;
  tick(m, 3900ms + 251ms);  // 35 of 36 characters typed, cursor on the 36th
  auto rs = rows(m);
  EXPECT_EQ(rs[row].substr(x, 36), CodePoints(Dotted(kLabels[0])).substr(0, 35) + U"▌");
  tick(m, 3900ms + 252ms);  // all typed, no cursor, value not yet begun
  rs = rows(m);
  EXPECT_EQ(rs[row].substr(x, 38), CodePoints(Dotted(kLabels[0])) + U"  ");
  tick(m, 3900ms + 252ms + 21ms);
  rs = rows(m);
  EXPECT_EQ(rs[row].substr(x + 37, 4), U"api ");
}

TEST_F(IntroModelTest, LateResultStartsTypingOnArrival) {
  Model m = make();
  tick(m, 3900ms);
  tick(m, 4500ms);
  EXPECT_EQ(m.ValueStart(0), kUnset);
  EXPECT_EQ(m.LineEnd(0), kUnset);
  deliver(m, 0);
  EXPECT_EQ(m.resolved_at[0], 4500ms);
  EXPECT_EQ(m.ValueStart(0), 4500ms);
  EXPECT_EQ(m.LineEnd(0), 4500ms + 16 * 7ms);
}

TEST_F(IntroModelTest, SpinnerUntilTheValueHasTyped) {
  Model m = make(1);
  size(m, 100, 40);
  tick(m, 3900ms);
  const int row = m.Place().BootY();
  const int x = m.Place().BootX;
  const struct {
    nanoseconds at;
    std::u32string_view tag;
  } frames[] = {{3900ms, U"[ =  ]"}, {3990ms, U"[  = ]"}, {4080ms, U"[   =]"},
                {4170ms, U"[  = ]"}, {4260ms, U"[ =  ]"}, {4350ms, U"[=   ]"}};
  for (const auto& f : frames) {
    tick(m, f.at);
    EXPECT_EQ(rows(m)[row].substr(x, 6), f.tag) << f.at.count();
  }
  deliver(m, 0);  // at 4.35: the value types until 4.35 + 16 × 7 ms
  tick(m, 4350ms + 111ms);
  EXPECT_EQ(rows(m)[row].substr(x, 6), U"[ =  ]");
  tick(m, 4350ms + 112ms);
  EXPECT_EQ(rows(m)[row].substr(x, 6), U"[ OK ]");
}

TEST_F(IntroModelTest, ProgressShowsFromPointNineSeconds) {
  Model m = make();
  size(m, 120, 40);
  EXPECT_EQ(m.ExpectedEnd(), 6842ms);
  tick(m, 899ms);
  auto rs = rows(m);
  EXPECT_FALSE(contains(rs, U"INITIALIZING"));
  EXPECT_FALSE(contains(rs, U"─"));
  EXPECT_FALSE(contains(rs, U"█"));

  tick(m, 900ms);
  rs = rows(m);
  const int y = m.Place().BarY(5);
  const int x = m.Place().BarX;
  EXPECT_EQ(rs[y].substr(x, 44), std::u32string(6, U'━') + std::u32string(38, U'─'));
  EXPECT_EQ(rs[y + 1].substr(x, 19), U"INITIALIZING DOVREL");
  EXPECT_EQ(rs[y + 1].substr(x + 40, 4), U" 13%");  // last character under the bar's last cell

  tick(m, 7000ms);  // past the estimate while steps still run
  rs = rows(m);
  EXPECT_EQ(rs[y].substr(x, 44), std::u32string(44, U'━'));
  EXPECT_EQ(rs[y + 1].substr(x, 44), U"READY" + std::u32string(35, U' ') + U"100%");
}

TEST_F(IntroModelTest, ExpectedEndRisesWithLateLines) {
  Model m = make(1);
  EXPECT_EQ(m.ExpectedEnd(), 320ms + 5242ms);
  tick(m, 3900ms);
  tick(m, 5000ms);
  deliver(m, 0);  // value "api.example.test" from 5.0 s: ends 5.112 s
  EXPECT_EQ(m.ExpectedEnd(), 5112ms + 1200ms);
}

TEST_F(IntroModelTest, EndsAboutOnePointTwoSecondsAfterTheLastValue) {
  Model m = make();
  size(m, 120, 40);
  tick(m, 100ms);
  DeliverAll(m);
  nanoseconds quitAt = kUnset;
  for (int k = 7; k < 60 * 8; ++k) {
    const nanoseconds t = nanoseconds{16'666'666} * k;
    if (IsQuit(tick(m, t))) {
      quitAt = t;
      break;
    }
    m.View();
  }
  // last line from 5.18 s: 36 characters and "disabled", then the 1.2 s hold
  EXPECT_GE(quitAt, 6688ms);
  EXPECT_LT(quitAt, 6800ms);
  EXPECT_TRUE(m.Finished());
}

TEST_F(IntroModelTest, LogoHasLandedByTwoPointFiveSeconds) {
  Model m = make();
  size(m, 120, 40);
  DeliverAll(m);
  tick(m, 2600ms);
  const auto rs = rows(m);
  const Layout at = m.Place();
  const std::vector<std::string> logo = ui::Logo();
  ASSERT_EQ(rs.size(), 40u);
  for (int y = 0; y < 40; ++y) {
    SCOPED_TRACE(y);
    ASSERT_EQ(rs[y].size(), 120u);
    std::u32string want(120, U' ');
    if (y >= at.LogoY() && y < at.LogoY() + 6) {
      want.replace(at.LogoX, m.logo[0].size(), CodePoints(logo[y - at.LogoY()]));
    } else if (y == at.BarY(5) || y == at.BarY(5) + 1) {
      continue;  // the progress bar
    }
    EXPECT_EQ(rs[y], want);  // no rain left, nothing flying
  }
}

TEST_F(IntroModelTest, TaglineTypesThenCursorBlinks) {
  Model m = make();
  size(m, 120, 40);
  const Layout at = m.Place();
  const std::u32string tagline = CodePoints(m.opt.Tagline);
  tick(m, 3200ms + 5 * 22ms);
  EXPECT_EQ(rows(m)[at.TaglineY()].substr(at.TaglineX, 7), tagline.substr(0, 5) + U"▌ ");
  tick(m, 4200ms);  // typed out; 4.2 ÷ 0.5 = 8: shown
  EXPECT_EQ(rows(m)[at.TaglineY()].substr(at.TaglineX, tagline.size() + 1), tagline + U"▌");
  tick(m, 4600ms);  // 9: hidden
  EXPECT_EQ(rows(m)[at.TaglineY()].substr(at.TaglineX, tagline.size() + 1), tagline + U" ");
}

TEST_F(IntroModelTest, NarrowShortWindowPinsTheBlock) {
  Model m = make();
  size(m, 50, 10);
  const Layout at = m.Place();
  EXPECT_EQ(at.top, 0);
  EXPECT_EQ(at.BootX, 0);
  EXPECT_EQ(at.BarX, 3);
  DeliverAll(m);
  tick(m, 3900ms);
  tick(m, 4300ms);
  const auto rs = rows(m);
  ASSERT_EQ(rs.size(), 10u);
  // the value runs past the right edge and is cut; the bar lies below the screen
  EXPECT_EQ(rs[8], U"[ OK ] establishing secure uplink.......... api.ex");
  EXPECT_EQ(rs[9].substr(0, 8), U"[ =  ] ▌");  // line 1 just began
}

TEST_F(IntroModelTest, ViewIsEmptyBeforeTheFirstSize) {
  Model m = make();
  deliver(m, 2);
  EXPECT_EQ(m.results[2].Value, kResults[2].Value);
  EXPECT_EQ(m.resolved_at[2], 0ms);
  tick(m, 1000ms);
  EXPECT_EQ(m.View(), "");
}

TEST_F(IntroModelTest, ResizeRebuildsGridAndRain) {
  Model m = make();
  size(m, 80, 24);
  tick(m, 500ms);
  EXPECT_EQ(rows(m).size(), 24u);
  size(m, 130, 33);
  EXPECT_EQ(m.grid.w, 130);
  EXPECT_EQ(m.grid.h, 33);
  EXPECT_EQ(m.rain.w, 130);
  EXPECT_EQ(m.rain.drops.size(), 130u);
  EXPECT_TRUE(m.grid.prefix.empty());
  const auto rs = rows(m);
  ASSERT_EQ(rs.size(), 33u);
  for (const auto& r : rs) EXPECT_EQ(r.size(), 130u);
}

TEST_F(IntroModelTest, SkipWhileStepsRunWaitsForTheLastResult) {
  Model m = make();
  size(m, 120, 40);
  tick(m, 1000ms);
  deliver(m, 0);
  deliver(m, 3);
  EXPECT_FALSE(IsQuit(key(m, "x")));
  EXPECT_TRUE(m.skipped);

  auto rs = rows(m);
  ASSERT_EQ(rs.size(), 40u);
  EXPECT_TRUE(contains(rs, U"[ OK ] establishing secure uplink.......... api.example.test"));
  EXPECT_TRUE(contains(rs, U"[ .. ] authenticating operator............. "));
  EXPECT_FALSE(contains(rs, U"INITIALIZING"));
  EXPECT_EQ(m.View(), style::Place(120, 40, style::Position::Center, style::Position::Center,
                                   Static(m.opt.Tagline, m.opt.Steps, m.results, m.opt.Styles)));

  EXPECT_FALSE(IsQuit(tick(m, 1100ms)));  // ticks go on, the intro waits
  EXPECT_FALSE(IsQuit(deliver(m, 1)));
  EXPECT_FALSE(IsQuit(deliver(m, 2)));
  EXPECT_TRUE(contains(rows(m), U"[ OK ] authenticating operator............. @ada (PRO)"));
  EXPECT_TRUE(IsQuit(deliver(m, 4)));
  EXPECT_FALSE(m.aborted);
}

TEST_F(IntroModelTest, SkipAfterAllResultsEndsAtOnce) {
  Model m = make();
  size(m, 120, 40);
  DeliverAll(m);
  tick(m, 2000ms);
  EXPECT_TRUE(IsQuit(key(m, "enter")));
  EXPECT_TRUE(m.Finished());
}

TEST_F(IntroModelTest, CtrlCAbortsAtOnceKeepingWhatArrived) {
  const nanoseconds times[] = {0ms, 1000ms, 4000ms};
  for (nanoseconds at : times) {
    SCOPED_TRACE(at.count());
    Model m = make();
    size(m, 120, 40);
    tick(m, at);
    deliver(m, 1);
    EXPECT_TRUE(IsQuit(key(m, "ctrl+c")));
    EXPECT_TRUE(m.aborted);
    EXPECT_EQ(m.View(), "");
    EXPECT_EQ(m.results[1].Value, kResults[1].Value);
    EXPECT_EQ(m.results[0].Status, StatusPending);
  }
}

TEST_F(IntroModelTest, EmptyStepListFinishesAtTheFirstFrame) {
  Model m = make(0);
  size(m, 80, 24);
  EXPECT_EQ(m.ExpectedEnd(), 5242ms);
  EXPECT_TRUE(IsQuit(tick(m, 16ms)));
}

TEST_F(IntroModelTest, ParticlesFollowTheLogoShape) {
  Model m = make();
  const std::vector<std::string> logo = ui::Logo();
  ASSERT_EQ(m.logo.size(), 6u);
  ASSERT_EQ(m.particles.size(), 6u);
  double leftDelay = 0, rightDelay = 0;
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
      ASSERT_GE(p.delay, ms(600.0 * c / width * 0.55) - 1ns);
      ASSERT_LT(p.delay, 600ms);
      (c < width / 2 ? leftDelay : rightDelay) += std::chrono::duration<double>(p.delay).count();
    }
  }
  EXPECT_LT(leftDelay, rightDelay);
}

}  // namespace
}  // namespace dovrel::intro
