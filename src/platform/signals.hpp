// Turning the interrupt signal (Ctrl+C) into a callback, so an interrupt
// cancels work in an orderly way instead of killing the process.
#pragma once

#include <functional>
#include <memory>

namespace dovrel::platform {

/// While alive, an interrupt no longer terminates the process: each one calls
/// `on_interrupt` on a watcher thread instead (POSIX: a thread fed by a
/// self-pipe, for SIGINT and also SIGTERM and SIGHUP, so a run asked to end
/// unwinds and keeps what it has; Windows: the console control handler's
/// thread, for Ctrl+C and Ctrl+Break). `on_interrupt`
/// must be thread-safe and must not block. Destruction waits for a running
/// callback, then restores the default handling. One watch at a time.
class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void()> on_interrupt);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  /// Sends the process an interrupt as the terminal would (used by tests).
  static void RaiseInterrupt();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dovrel::platform
