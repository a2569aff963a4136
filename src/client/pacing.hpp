// When the pieces of a streamed answer are handed on to whatever shows them:
// the one policy, for the one-shot and the chat screen. The one-shot writes
// every read of the network at once (a reader of a terminal or a pipe waits
// for nothing). The chat screen shows pieces only at its frames, so reading
// faster than half a frame would only wake the network thread for pieces
// that wait anyway: its reads are spaced out, the pieces that arrive
// meanwhile wait in the socket and come in one read, and once posted they
// wait for the screen's next frame instead of waking it. A slow stream then
// costs one wake-up per read, not per piece, and what is shown is at most a
// frame behind.
#pragma once

#include <chrono>

namespace dovrel::client {

struct Pacing {
  /// The least time from one read of the answer to the next; zero: each
  /// read as soon as bytes arrive.
  std::chrono::milliseconds read_interval{0};
  /// How long a piece handed on may wait for the screen to wake on its own
  /// (its next frame) before it wakes the screen; zero: at once.
  std::chrono::milliseconds show_within{0};
};

/// Every read handed on at once: the one-shot.
inline constexpr Pacing kAsTheyArrive{};

/// For a screen drawn every `frame`: reads every half frame, pieces shown at
/// the next frame.
constexpr Pacing FramePacing(std::chrono::milliseconds frame) {
  return {.read_interval = frame / 2, .show_within = frame};
}

/// Spaces out the reads of one stream, counted from `start` (before the
/// request is sent: the first read waits only for what is left of the
/// interval once the answer's headers are in). A read that came late moves
/// the schedule: the interval counts again from there, never makes up.
class ReadPacer {
 public:
  using Clock = std::chrono::steady_clock;

  ReadPacer(Pacing pacing, Clock::time_point start) : interval_(pacing.read_interval), next_read_(start) {}

  /// Reads are spaced out at all (else each goes as soon as bytes arrive).
  bool Paced() const { return interval_ > Clock::duration::zero(); }
  /// After a read handed on at `now`: how long to wait before the next one.
  Clock::duration WaitAfterRead(Clock::time_point now);

 private:
  Clock::duration interval_;
  Clock::time_point next_read_;
};

}  // namespace dovrel::client
