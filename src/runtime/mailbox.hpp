// Where the messages of background work wait for the loop. Commands post
// their one message; a Stream posts many, each counted against its bound
// until the loop has handled it. The loop says how long it is going to
// sleep; mail wakes it only when it is due earlier (a Stream's may wait its
// latency, a command's is due at once) and only once per sleep, so pieces
// arriving while it sleeps or works cost no wake-up each. The mailbox is
// closed when the program ends: later messages are dropped and waiting
// producers let go, so nothing touches a model that has moved on and no
// producer waits forever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "runtime/dispatcher.hpp"

namespace dovrel::runtime {

/// A Stream's messages posted and not yet handled (guarded by the mailbox's lock).
struct Flow {
  std::size_t bound = 1;
  std::chrono::milliseconds latency{0};  // how long a message may wait for the loop
  std::size_t in_flight = 0;
};

struct Envelope {
  Msg msg;
  SequenceRef seq;
  std::exception_ptr failure;  // the work threw
  std::shared_ptr<Flow> flow;  // set on a Stream's messages
  bool last = false;           // a Stream's last message (not counted in its flow)
};

class Mailbox {
 public:
  using Clock = std::chrono::steady_clock;

  /// `wake` rouses a sleeping loop; it runs under the mailbox's lock.
  explicit Mailbox(std::function<void()> wake) : wake_(std::move(wake)) {}

  /// Queues `e` without waiting; dropped once closed.
  void Post(Envelope e);
  /// Queues a Stream's message once `flow` has room; false once closed.
  bool Post(Msg msg, const std::shared_ptr<Flow>& flow);
  /// Rouses the loop (when something other than mail needs it).
  void Wake();
  /// The loop goes to sleep for `timeout` (nullopt: until woken). Returns
  /// the time it may sleep: shorter when mail is due earlier, zero when due.
  std::optional<std::chrono::milliseconds> Sleep(std::optional<std::chrono::milliseconds> timeout);
  /// The loop woke up: until it sleeps again, mail is taken without a wake-up.
  void Awake();
  /// Everything queued, oldest first.
  std::deque<Envelope> Take();
  /// The same, waiting for mail first (for a caller that knows some will come).
  std::deque<Envelope> TakeWaiting();
  /// `e` was handled: its flow has room again.
  void Handled(const Envelope& e);
  void Close();

 private:
  void Queue(Envelope e, std::chrono::milliseconds latency);

  std::mutex mu_;
  std::condition_variable changed_;
  std::function<void()> wake_;  // empty once closed
  std::deque<Envelope> queue_;
  Clock::time_point due_ = Clock::time_point::max();  // when the queued mail must be taken
  bool sleeping_ = false;
  Clock::time_point wakes_at_{};  // while sleeping: when the loop wakes on its own
};

/// Runs a Stream's work on the shared executor: its posts and its last
/// message (or its exception) go to `mailbox`, the last with `seq`.
void SpawnStream(const StreamWork& stream, SequenceRef seq, std::shared_ptr<Mailbox> mailbox);

}  // namespace dovrel::runtime
