/*
 * Checks how boot steps are labelled, coloured, run and summed up as text. RunStep gives one step
 * a context with a time limit, RunSteps runs a list concurrently and returns the results in list
 * order, and Static pairs steps with results by index. The colour profile is shared by the whole
 * process, so StaticTest forces one for each test and restores the previous one afterwards.
 */
#include "intro/boot.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "style/style.hpp"
#include "ui/logo.hpp"
#include "ui/theme.hpp"

namespace dovrel::intro {
namespace {

using namespace std::chrono_literals;

TEST(Dotted, FillsThirtySixColumnsWithAtLeastThreeDots) {
  struct Case {
    std::string label;
    std::size_t dots;
  } cases[] = {
      {"", 36},
      {"establishing secure uplink", 10},
      {std::string(33, 'x'), 3},
      {std::string(34, 'x'), 3},
      {std::string(36, 'x'), 3},
      {std::string(50, 'x'), 3},
      {"séance · ✓", 26},  // characters, not bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Dotted(c.label), c.label + std::string(c.dots, '.'));
    EXPECT_EQ(DotCount(c.label), static_cast<int>(c.dots));
  }
}

// Values outside the enum fall back to the muted pending tag, but their value text keeps the
// normal colour, unlike that of a real pending step, which is muted too.
TEST(StatusTable, TagsAndColours) {
  const ui::Theme theme = ui::ThemeByName("midnight").first;
  struct Case {
    Status s;
    std::string_view tag;
    const std::string& tag_color;
    const std::string& value_color;
  } cases[] = {
      {StatusPending, "[ .. ]", theme.muted, theme.muted},
      {StatusOK, "[ OK ]", theme.success, theme.text},
      {StatusWarn, "[WARN]", theme.warning, theme.warning},
      {StatusFail, "[FAIL]", theme.error, theme.error},
      {StatusSkip, "[SKIP]", theme.muted, theme.muted},
      {static_cast<Status>(9), "[ .. ]", theme.muted, theme.text},
      {static_cast<Status>(-1), "[ .. ]", theme.muted, theme.text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.s));
    EXPECT_EQ(Tag(c.s), c.tag);
    EXPECT_EQ(Tag(c.s).size(), 6u);
    EXPECT_EQ(TagColor(c.s, theme), c.tag_color);
    EXPECT_EQ(ValueColor(c.s, theme), c.value_color);
  }
}

// A step that leaves its status pending counts as a success once it returns, so a step only has to
// set a status for the other outcomes.
TEST(RunStep, PendingBecomesOkAndOthersStay) {
  const Result empty = RunStep(Context::Background(), Step{"x", [](const Context&) { return Result{}; }});
  EXPECT_EQ(empty.status, StatusOK);
  EXPECT_EQ(empty.value, "");
  const Result warn =
      RunStep(Context::Background(), Step{"x", [](const Context&) { return Result{"slow", StatusWarn}; }});
  EXPECT_EQ(warn.status, StatusWarn);
  EXPECT_EQ(warn.value, "slow");
}

TEST(RunStep, StepContextHasFiveSecondLimitAndEndsAfter) {
  Context seen = Context::Background();
  const auto before = Clock::now();
  RunStep(Context::Background(), Step{"x", [&](const Context& c) {
                                        seen = c;
                                        EXPECT_FALSE(c.Done());
                                        return Result{};
                                      }});
  ASSERT_TRUE(seen.Deadline().has_value());
  // RunStep takes its deadline somewhere between the two clock readings, so adding 5 s to each of
  // them bounds it without knowing the exact moment.
  EXPECT_GE(*seen.Deadline(), before + 5s);
  EXPECT_LE(*seen.Deadline(), Clock::now() + 5s);
  EXPECT_TRUE(seen.Done());  // released on the way out
}

TEST(RunStep, ParentCancellationReachesTheStep) {
  CancelScope parent(Context::Background());
  parent.Cancel();
  const Result r =
      RunStep(parent.Context(),
              Step{"x", [](const Context& c) { return c.Done() ? Result{"stopped", StatusWarn} : Result{}; }});
  EXPECT_EQ(r.value, "stopped");
}

// Lets its callers through only once `n` of them wait at the same time, and
// says so; gives up after a while rather than hanging the test. (A plain
// mutex and condition variable: std::latch can lose a wake-up in the Windows
// build's standard library.)
class Rendezvous {
 public:
  explicit Rendezvous(int n) : missing_(n) {}

  // Returns true once the n-th caller has arrived, and false to a caller that waited 10 s in vain.
  // The count is changed and tested under mu_, so the last arrival cannot fall between a waiter's
  // test and its sleep. That last caller finds the condition already met and does not sleep.
  bool ArriveAndWait() {
    std::unique_lock lock(mu_);
    if (--missing_ == 0) cv_.notify_all();
    return cv_.wait_for(lock, 10s, [&] { return missing_ <= 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int missing_;
};

TEST(RunSteps, AllRunAtOnceAndKeepTheirOrder) {
  constexpr int n = 4;
  Rendezvous together(n);  // only passes when every step is running at the same time
  std::vector<Step> steps;
  for (int i = 0; i < n; ++i) {
    // i is copied because the loop variable changes before the steps run. If the steps ran one
    // after another, the first three would time out as "alone" and only the last would see the
    // count reach zero.
    steps.push_back({"s", [&, i](const Context&) {
                       const bool met = together.ArriveAndWait();
                       return Result{met ? std::to_string(i) : "alone", i % 2 ? StatusWarn : StatusPending};
                     }});
  }
  const std::vector<Result> results = RunSteps(Context::Background(), steps);
  ASSERT_EQ(results.size(), 4u);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(results[i].value, std::to_string(i));
    EXPECT_EQ(results[i].status, i % 2 ? StatusWarn : StatusOK);
  }
  EXPECT_TRUE(RunSteps(Context::Background(), {}).empty());
}

class StaticTest : public testing::Test {
 protected:
  void SetUp() override { style::SetProfile(style::Profile::TrueColor); }
  void TearDown() override { style::SetProfile(saved_); }

  // Whatever follows the last newline becomes the final entry, even when it is empty, so a
  // trailing newline would show up as one more line.
  static std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
      const auto p = s.find('\n', from);
      if (p == std::string::npos) break;
      out.push_back(s.substr(from, p - from));
      from = p + 1;
    }
    out.push_back(s.substr(from));
    return out;
  }

  static std::string Fg(const std::string& hex) { return style::ForegroundSequence(hex, style::Profile::TrueColor); }

  style::Profile saved_ = style::CurrentProfile();
  ui::Styles styles_ = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
  std::vector<Step> steps_ = {{"establishing secure uplink", {}}, {"syncing skills", {}}};
};

TEST_F(StaticTest, LogoTaglineBlankLineThenSteps) {
  const std::string out = Static("tag", steps_, {{"api.example", StatusOK}, {"3 loaded", StatusWarn}}, styles_);
  const auto ls = Lines(out);
  ASSERT_EQ(ls.size(), 6u + 1 + 1 + 2);
  EXPECT_EQ(out.substr(0, ui::RenderLogo(styles_.theme).size()), ui::RenderLogo(styles_.theme));
  EXPECT_NE(out.back(), '\n');

  const int logo_width = style::StringWidth(ls[0]);
  // To centre the tagline, half of the columns left over beside the 3 of "tag", rounded down, go
  // in front of it as unstyled spaces.
  const std::string plain_tagline = std::string(static_cast<std::size_t>((logo_width - 3) / 2), ' ') + "tag";
  EXPECT_EQ(ls[6], std::string(static_cast<std::size_t>((logo_width - 3) / 2), ' ') + styles_.muted.Render("tag"));
  EXPECT_EQ(style::StringWidth(ls[6]), static_cast<int>(plain_tagline.size()));
  EXPECT_EQ(ls[7], "");

  const ui::Theme& t = styles_.theme;
  EXPECT_NE(ls[8].find(Fg(t.success) + "[ OK ]"), std::string::npos);
  EXPECT_NE(ls[8].find(styles_.text.Render("establishing secure uplink")), std::string::npos);
  EXPECT_NE(ls[8].find(styles_.subtle.Render("..........")), std::string::npos);
  EXPECT_NE(ls[8].find(Fg(t.text) + "api.example"), std::string::npos);
  EXPECT_NE(ls[9].find(Fg(t.warning) + "[WARN]"), std::string::npos);
  EXPECT_NE(ls[9].find(Fg(t.warning) + "3 loaded"), std::string::npos);
}

// A step with no result at its index is drawn as pending with an empty value.
TEST_F(StaticTest, MissingResultsArePendingAndMuted) {
  const std::string out = Static("tag", steps_, {}, styles_);
  const auto ls = Lines(out);
  ASSERT_EQ(ls.size(), 10u);
  // The same styles_ now give plain text, because the profile is consulted while rendering. ls
  // still holds the coloured lines made before the switch.
  style::SetProfile(style::Profile::NoColor);
  const std::string plain = Static("tag", steps_, {}, styles_);
  const auto pls = Lines(plain);
  // The space that separates dots and value stays when the value is empty, hence the blank at the
  // end.
  EXPECT_EQ(pls[8], "[ .. ] establishing secure uplink.......... ");
  EXPECT_EQ(pls[9], "[ .. ] syncing skills...................... ");
  for (int i : {8, 9}) EXPECT_EQ(ls[i].rfind(Fg(styles_.theme.muted) + "[ .. ]", 0), 0u);
}

// Half of the logo width minus 200 would be negative; the indent stops at zero instead.
TEST_F(StaticTest, TaglineWiderThanLogoIsNotIndented) {
  const std::string wide(200, 'w');
  const auto ls = Lines(Static(wide, {}, {}, styles_));
  ASSERT_GE(ls.size(), 7u);
  EXPECT_EQ(ls[6], styles_.muted.Render(wide));
}

TEST_F(StaticTest, ServiceTextsCannotCarryEscapes) {
  const std::string out = Static("tag", steps_, {{"evil\x1b]0;title\x07", StatusOK}}, styles_);
  // The search is for the start of a title sequence, not for the escape character alone, since the
  // colours put escapes of their own into the text.
  EXPECT_EQ(out.find("\x1b]"), std::string::npos);
  EXPECT_EQ(out.find('\x07'), std::string::npos);
}

}  // namespace
}  // namespace dovrel::intro
