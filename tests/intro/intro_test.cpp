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

template <class F>
bool eventually(F&& f, Clock::duration limit = 5s) {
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
  ~IntroRunTest() override {
    scope_.Cancel();
    if (run_.valid()) run_.wait();
  }

  void start() {
    Options o;
    o.Styles = ui::NewStyles(false, ui::ThemeByName("dovrel").first);
    o.Tagline = "tagline";
    o.Steps.push_back({"quick", [](const Context&) { return Result{"fine", StatusOK}; }});
    o.Steps.push_back({"stuck", [this](const Context& c) {
                         stuckStarted_ = true;
                         c.Wait();
                         stuckReleased_ = true;
                         return Result{"late", StatusWarn};
                       }});
    run_ = std::async(std::launch::async, [this, o] { return intro::Run(scope_.context(), o, term_); });
  }

  Outcome finish() {
    if (run_.wait_for(5s) != std::future_status::ready) {
      ADD_FAILURE() << "the intro did not end";
      scope_.Cancel();
    }
    return run_.get();
  }

  bool shows(const std::string& text) {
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
  std::atomic<bool> stuckStarted_ = false, stuckReleased_ = false;
};

TEST_F(IntroRunTest, CtrlCAbortsWithTheResultsSoFar) {
  start();
  // A first key skips to the summary, where the quick result shows up once
  // the loop has it; ctrl+c then aborts although a step still runs.
  term_.Type("x");
  ASSERT_TRUE(eventually([&] { return shows("[ OK ] quick") && shows("[ .. ] stuck"); }));
  term_.Type("\x03");
  const Outcome out = finish();
  ASSERT_TRUE(out.err.has_value());
  EXPECT_TRUE(out.err->Is(ErrAborted));
  EXPECT_EQ(out.err->Message(), "intro aborted");
  ASSERT_EQ(out.results.size(), 2u);
  EXPECT_EQ(out.results[0].Value, "fine");
  EXPECT_EQ(out.results[1].Status, StatusPending);
  // the step left running is told to stop once the intro is gone, well
  // before its own 5 s limit
  EXPECT_TRUE(eventually([&] { return stuckReleased_.load(); }, 1s));
  EXPECT_FALSE(term_.raw());
}

TEST_F(IntroRunTest, CancelledContextEndsWithWrappedError) {
  start();
  ASSERT_TRUE(eventually([&] { return stuckStarted_.load(); }));
  scope_.Cancel();
  const Outcome out = finish();
  ASSERT_TRUE(out.err.has_value());
  EXPECT_TRUE(IsCanceled(*out.err));
  EXPECT_FALSE(out.err->Is(ErrAborted));
  EXPECT_EQ(out.err->Message().rfind("intro: ", 0), 0u) << out.err->Message();
  EXPECT_TRUE(out.results.empty());
}

TEST(IntroRun, SkipEndsOnceEveryStepHasAnswered) {
  FakeTerminal term(100, 30);
  Options o;
  o.Styles = ui::NewStyles(false, ui::ThemeByName("mono").first);
  o.Tagline = "tagline";
  o.Steps.push_back({"one", [](const Context&) { return Result{"1", StatusOK}; }});
  o.Steps.push_back({"two", [](const Context&) { return Result{}; }});
  auto run = std::async(std::launch::async, [&] { return intro::Run(Context::Background(), o, term); });
  term.Type("x");
  ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
  const Outcome out = run.get();
  EXPECT_FALSE(out.err.has_value());
  ASSERT_EQ(out.results.size(), 2u);
  EXPECT_EQ(out.results[0].Value, "1");
  EXPECT_EQ(out.results[1].Status, StatusOK);
}

}  // namespace
}  // namespace dovrel::intro
