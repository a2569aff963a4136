// Accepted inputs on their way to the input log of later runs, written off
// the update loop in the order they were accepted: one write at a time, the
// inputs accepted meanwhile going with the next, which starts when the
// running one reports back. The end of the run writes what is left on its
// own thread, after any write still running. A write's end comes back as
// InputKeptMsg.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "repl/services.hpp"
#include "runtime/program.hpp"

namespace dovrel::repl {

class InputKeeper {
 public:
  /// Keeps an accepted input `text` for later runs, unless `keep` is unset
  /// or the input as typed (`raw`) starts with a blank. Returns the write
  /// to start, if none is running.
  [[nodiscard]] runtime::Cmd Keep(const decltype(Services::keep_input)& keep, std::string_view raw, std::string text);
  /// A write's end: returns the next one when inputs were kept meanwhile.
  [[nodiscard]] runtime::Cmd OnKept(const decltype(Services::keep_input)& keep);
  /// At the end of the run: writes what is still waiting, on this thread.
  void KeepAtExit(const decltype(Services::keep_input)& keep);
  /// A write is running (it has not reported back).
  bool Writing() const { return writing_; }

 private:
  // Shared with the running write. `queue_mu` guards `waiting` for a moment
  // at a time; `write_mu` is held across writes, so what one write took
  // lands before what a later one (or the exit) takes.
  struct Shared {
    std::mutex queue_mu;
    std::vector<std::string> waiting;
    std::mutex write_mu;
  };

  static void WriteWaiting(Shared& shared, const decltype(Services::keep_input)& keep);
  runtime::Cmd StartWrite(const decltype(Services::keep_input)& keep);

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  bool writing_ = false;
};

}  // namespace dovrel::repl
