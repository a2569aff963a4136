// Ctrl+C through the console control handler: a watched interrupt calls the
// callback on the handler's thread and the process goes on.
#include "platform/signals.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/windows/console.hpp"

namespace dovrel::platform {
namespace {

using namespace std::chrono_literals;
using InterruptTest = testing::ConsoleTest;

// Polls every 10 ms for at most 500 rounds, about 5 seconds, so a lost interrupt fails the test
// and does not hang it.
bool WaitFor(const std::atomic<int>& count, int want) {
  for (int i = 0; i < 500 && count.load() < want; ++i) std::this_thread::sleep_for(10ms);
  return count.load() >= want;
}

TEST_F(InterruptTest, CtrlCRunsTheCallbackOnAnotherThreadInsteadOfEndingTheProcess) {
  std::atomic<int> calls = 0;
  std::atomic<bool> other_thread = false;
  const auto main_thread = std::this_thread::get_id();
  {
    // The counters are declared before the watch and so outlive it; the callback holds references
    // to them.
    InterruptWatch watch([&] {
      // The thread flag is stored before the count goes up, so once WaitFor sees the count the
      // flag is already set.
      other_thread = std::this_thread::get_id() != main_thread;
      ++calls;
    });
    InterruptWatch::RaiseInterrupt();
    ASSERT_TRUE(WaitFor(calls, 1));
    // The second interrupt shows that the handler stays in place after its first call.
    InterruptWatch::RaiseInterrupt();
    ASSERT_TRUE(WaitFor(calls, 2));
  }
  EXPECT_TRUE(other_thread.load());
}

TEST_F(InterruptTest, ANewWatchReplacesTheCallback) {
  std::atomic<int> first = 0, second = 0;
  {
    InterruptWatch watch([&] { ++first; });
  }
  // The first watch has already ended with its block, so its callback must stay at 0.
  InterruptWatch watch([&] { ++second; });
  InterruptWatch::RaiseInterrupt();
  ASSERT_TRUE(WaitFor(second, 1));
  EXPECT_EQ(first.load(), 0);
}

}  // namespace
}  // namespace dovrel::platform
