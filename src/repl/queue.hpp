// The bounded queue between a turn's background task and the update loop.
// The producer blocks while it is full, which holds the stream back until
// the screen catches up; the consumer blocks while it is empty.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "runtime/program.hpp"

namespace dovrel::repl {

class EventQueue {
 public:
  explicit EventQueue(std::size_t capacity) : capacity_(capacity) {}

  /// Waits for room, then appends. False (and nothing appended) once the
  /// queue is closed or abandoned.
  bool Push(runtime::Msg msg);
  /// Waits for the next message; nullopt once the queue is closed and
  /// drained, or abandoned.
  std::optional<runtime::Msg> Receive();
  /// The producer's end: what is queued can still be received.
  void Close();
  /// The consumer's end, when the screen goes away: drops what is queued
  /// and wakes both sides for good.
  void Abandon();

  std::size_t Size() const;
  std::size_t Capacity() const { return capacity_; }

 private:
  const std::size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::deque<runtime::Msg> items_;
  bool closed_ = false;
  bool abandoned_ = false;
};

}  // namespace dovrel::repl
