/*
 * Moves a due time on by one interval per read and returns what remains.
 */
#include "client/pacing.hpp"

namespace dovrel::client {

ReadPacer::Clock::duration ReadPacer::WaitAfterRead(Clock::time_point now) {
  if (!Paced()) return Clock::duration::zero();
  next_read_ += interval_;
  if (next_read_ > now) return next_read_ - now;
  // Due at 150 but now 180: with interval 50 the next is due at 230.
  next_read_ = now;
  return Clock::duration::zero();
}

}  // namespace dovrel::client
