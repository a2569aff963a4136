/*
 * Raises real interrupts and checks that a live InterruptWatch turns them into callbacks, and that
 * once it is destroyed an interrupt kills the process again.
 */
#include "platform/signals.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace dovrel::platform {
namespace {

// Gives up after 500 naps of 2 ms, about a second, so a lost interrupt fails the test instead of
// hanging it.
bool WaitUntil(const std::atomic<int>& count, int want) {
  for (int i = 0; i < 500 && count.load() < want; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return count.load() >= want;
}

TEST(InterruptWatchTest, InterruptRunsCallbackInsteadOfKilling) {
  std::atomic<int> calls{0};
  {
    InterruptWatch watch([&] { calls.fetch_add(1); });
    InterruptWatch::RaiseInterrupt();
    // Waits before raising again, since two pending signals of one kind can merge into one.
    ASSERT_TRUE(WaitUntil(calls, 1));
    InterruptWatch::RaiseInterrupt();
    ASSERT_TRUE(WaitUntil(calls, 2));
  }
  // A second watch starts clean: earlier interrupts are not replayed.
  std::atomic<int> later{0};
  {
    InterruptWatch watch([&] { later.fetch_add(1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(later.load(), 0);
  EXPECT_EQ(calls.load(), 2);
}

TEST(InterruptWatchDeathTest, DefaultHandlingReturnsAfterTheWatch) {
  // Runs in a child process, which the signal is meant to kill; exit code 0 means it survived.
  EXPECT_EXIT(
      {
        {
          InterruptWatch watch([] {});
        }
        InterruptWatch::RaiseInterrupt();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace dovrel::platform
