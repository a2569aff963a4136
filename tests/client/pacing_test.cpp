/*
 * Checks how long a stream reader is told to wait after each read, and which two durations a frame
 * length is turned into. A pacer gets its settings and the stream's start once, then one call per
 * read in time order; it carries its schedule from call to call, so each row needs its own.
 */
#include "client/pacing.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace dovrel::client {
namespace {

using std::chrono::milliseconds;
using Clock = ReadPacer::Clock;

// Reads handed on at the given times after the stream started, and the wait
// before the next read that each one gets.
TEST(ReadPacer, SpacesReadsByTheIntervalAndNeverMakesUp) {
  struct Case {
    const char* name;
    Pacing pacing;
    std::vector<int> reads_at;  // ms after the start
    std::vector<int> waits;     // ms
  };
  // In the steady row an 80 ms frame gives a 40 ms interval, so reads fall due at 40, 80 and 120:
  // the one at 10 waits 30, the one at 40 waits 40 and the one at 85 waits 35.
  const std::vector<Case> cases = {
      {"as they arrive", kAsTheyArrive, {0, 1, 500}, {0, 0, 0}},
      {"steady reads wait out the rest of each interval", FramePacing(milliseconds(80)), {10, 40, 85}, {30, 40, 35}},
      {"the first read after slow headers goes at once", FramePacing(milliseconds(80)), {300, 301}, {0, 39}},
      {"a late read restarts the schedule", {.read_interval = milliseconds(40)}, {10, 200, 215, 240}, {30, 0, 25, 40}},
      {"a read exactly when due goes on at once", {.read_interval = milliseconds(40)}, {40, 80}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
    ReadPacer pacer(c.pacing, start);
    std::vector<int> waits;
    for (const int at : c.reads_at) {
      const auto wait = pacer.WaitAfterRead(start + milliseconds(at));
      waits.push_back(static_cast<int>(std::chrono::duration_cast<milliseconds>(wait).count()));
    }
    EXPECT_EQ(waits, c.waits);
  }
}

TEST(Pacing, AScreenReadsEveryHalfFrameAndShowsByTheNextFrame) {
  constexpr Pacing screen = FramePacing(milliseconds(80));
  EXPECT_EQ(screen.read_interval, milliseconds(40));
  EXPECT_EQ(screen.show_within, milliseconds(80));
  EXPECT_EQ(kAsTheyArrive.read_interval, milliseconds(0));
  EXPECT_EQ(kAsTheyArrive.show_within, milliseconds(0));
}

}  // namespace
}  // namespace dovrel::client
