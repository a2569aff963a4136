/*
 * Runs the whole intro on a fake terminal in a second thread while the test types keys, reads the
 * screen and collects the Outcome. It covers three early ways out: ctrl+c keeps the results so
 * far, a cancelled context gives a wrapped error and no results, and a skip waits for the
 * remaining steps. The fixture's tests first wait for a known state and only then act, so that
 * thread timing does not decide what they see.
 */
#include "intro/intro.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "runtime/fake_terminal.hpp"
#include "ui/theme.hpp"

namespace dovrel::intro {
namespace {

using namespace std::chrono_literals;
using runtime::testing::FakeTerminal;

// Tries f before looking at the clock, so a condition that already holds succeeds without a sleep.
template <class F>
bool Eventually(F&& f, Clock::duration limit = 5s) {
  const auto until = Clock::now() + limit;
  while (!f()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Runs the intro on a scripted terminal with one quick step and one that
// waits for its context to end.
class IntroRunTest : public testing::Test {
 protected:
  // Ends the run before the members it uses are destroyed. run_ is not valid if Start was never
  // called or Finish has already taken the outcome, and waiting on it would then be an error.
  ~IntroRunTest() override {
    scope_.Cancel();
    if (run_.valid()) run_.wait();
  }

  void Start() {
    Options o;
    o.styles = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
    o.tagline = "tagline";
    o.steps.push_back({"quick", [](const Context&) { return Result{"fine", StatusOK}; }});
    o.steps.push_back({"stuck", [this](const Context& c) {
                         stuck_started_ = true;
                         c.Wait();
                         stuck_released_ = true;
                         return Result{"late", StatusWarn};
                       }});
    // The options are copied into the thread because o is local to Start, which returns while the
    // intro is still running.
    run_ = std::async(std::launch::async, [this, o] { return intro::Run(scope_.Context(), o, term_); });
  }

  // Takes the outcome out of the future, so it works once per Start. After a timeout it records
  // the failure, cancels, and still waits in get() for the run to end.
  Outcome Finish() {
    if (run_.wait_for(5s) != std::future_status::ready) {
      ADD_FAILURE() << "the intro did not end";
      scope_.Cancel();
    }
    return run_.get();
  }

  bool Shows(const std::string& text) {
    return term_.WithScreen([&](runtime::testing::VtScreen& screen) {
      for (const std::string& row : screen.Rows()) {
        if (row.find(text) != std::string::npos) return true;
      }
      return false;
    });
  }

  CancelScope scope_{Context::Background()};
  FakeTerminal term_{100, 30};
  std::future<Outcome> run_;
  std::atomic<bool> stuck_started_ = false, stuck_released_ = false;
};

TEST_F(IntroRunTest, CtrlCAbortsWithTheResultsSoFar) {
  Start();
  // A first key skips to the summary, where the quick result shows up once
  // the loop has it; ctrl+c then aborts although a step still runs.
  term_.Type("x");
  ASSERT_TRUE(Eventually([&] { return Shows("[ OK ] quick") && Shows("[ .. ] stuck"); }));
  // By now the quick result is known to have reached the loop; typed earlier, ctrl+c could have
  // ended the intro with both results pending.
  term_.Type("\x03");
  const Outcome out = Finish();
  ASSERT_TRUE(out.err.has_value());
  EXPECT_TRUE(out.err->Is(ErrAborted));
  EXPECT_EQ(out.err->Message(), "intro aborted");
  ASSERT_EQ(out.results.size(), 2u);
  EXPECT_EQ(out.results[0].value, "fine");
  EXPECT_EQ(out.results[1].status, StatusPending);
  // the step left running is told to stop once the intro is gone, well
  // before its own 5 s limit
  EXPECT_TRUE(Eventually([&] { return stuck_released_.load(); }, 1s));
  EXPECT_FALSE(term_.Raw());
}

TEST_F(IntroRunTest, CancelledContextEndsWithWrappedError) {
  Start();
  ASSERT_TRUE(Eventually([&] { return stuck_started_.load(); }));
  scope_.Cancel();
  const Outcome out = Finish();
  ASSERT_TRUE(out.err.has_value());
  EXPECT_TRUE(IsCanceled(*out.err));
  EXPECT_FALSE(out.err->Is(ErrAborted));
  EXPECT_EQ(out.err->Message().rfind("intro: ", 0), 0u) << out.err->Message();
  EXPECT_TRUE(out.results.empty());
}

TEST(IntroRun, SkipEndsOnceEveryStepHasAnswered) {
  FakeTerminal term(100, 30);
  Options o;
  o.styles = ui::NewStyles(false, ui::ThemeByName("mono").first);
  o.tagline = "tagline";
  o.steps.push_back({"one", [](const Context&) { return Result{"1", StatusOK}; }});
  o.steps.push_back({"two", [](const Context&) { return Result{}; }});
  // The references hold even if an assertion leaves the test early: run is destroyed before o and
  // term, and a future from std::async waits for its thread when destroyed.
  auto run = std::async(std::launch::async, [&] { return intro::Run(Context::Background(), o, term); });
  term.Type("x");
  // Played in full, this intro would need more than 5 s: the second line starts at 4.22 s, types
  // for 252 ms and is held for 1.2 s, which makes 5.67 s. Ending in time shows that the key took
  // effect.
  ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
  const Outcome out = run.get();
  EXPECT_FALSE(out.err.has_value());
  ASSERT_EQ(out.results.size(), 2u);
  EXPECT_EQ(out.results[0].value, "1");
  EXPECT_EQ(out.results[1].status, StatusOK);
}

}  // namespace
}  // namespace dovrel::intro
