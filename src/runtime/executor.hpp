// Background threads for commands. The pool grows when every worker is busy
// (a command may block for as long as a whole answer streams) and idle
// workers leave after a while. Workers are detached: a program that ends
// never waits for a command that still blocks.
#pragma once

#include <functional>
#include <memory>

namespace dovrel::runtime {

class Executor {
 public:
  Executor();
  /// Runs `task` on a worker thread. `task` must not throw.
  void Submit(std::function<void()> task);

  /// The process-wide executor the runtime uses.
  static Executor& Shared();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace dovrel::runtime
