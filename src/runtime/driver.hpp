// Runs a screen model without a terminal, for unit tests of screens. It
// routes messages exactly as the runtime does (Batch, Sequence, Quit,
// Println, WriteTerminal, Tick) but runs background commands only when asked, on the
// calling thread, and keeps its own clock for timers. A Stream's work runs
// on the executor as in a program; its messages are delivered when asked:
//
//   Driver d(model);            // 80x24
//   d.Init();                   // Init, then the first WindowSizeMsg
//   d.Type("hi\r");             // bytes through the real key decoder
//   d.RunPending();             // run queued commands, deliver their messages
//   d.Advance(200ms);           // fire due Tick timers
//   EXPECT_EQ(d.Printed(), ...); EXPECT_TRUE(d.QuitRequested());
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dispatcher.hpp"
#include "runtime/mailbox.hpp"
#include "runtime/program.hpp"

namespace dovrel::runtime {

class Driver final : private DispatchHost {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Driver(Model& model, WindowSizeMsg size = {80, 24});
  /// Streams still running have their posts refused from now on.
  ~Driver() override;
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  /// Calls Init (its command is handled) and delivers the first WindowSizeMsg.
  void Init();
  /// Delivers one message, as if it came from the terminal or a command.
  void Send(Msg msg);
  /// Decodes `bytes` as terminal input (a trailing lone esc counts as "esc")
  /// and delivers the keys and pastes.
  void Type(std::string_view bytes);
  /// Delivers a WindowSizeMsg.
  void Resize(int width, int height);

  /// Background commands waiting to run.
  size_t PendingCount() const { return pending_.size(); }
  /// Runs waiting commands one by one on this thread, delivering each
  /// message (new commands join the queue) until none are left or `limit`
  /// messages were delivered. Returns how many were. A command that blocks
  /// blocks here. A Stream is started, then each message it posts counts
  /// as one, its last one too; while one runs, this waits for its messages.
  int RunPending(int limit = 1000);
  /// Removes the waiting commands without running them (to run by hand and
  /// `Send` their results; a Stream run by hand has its posts refused).
  /// Sequences they belong to do not continue.
  std::vector<Cmd> TakePending();

  /// The driver's clock: starts at the real time of construction.
  Clock::time_point Now() const { return now_; }
  /// Moves the clock on by `d`, firing due timers in order (a timer set by a
  /// fired one fires too when it falls inside `d`).
  void Advance(Clock::duration d);
  /// Timers waiting to fire.
  size_t TimerCount() const { return timers_.size(); }

  /// Texts printed above the live region, one entry per Println.
  const std::vector<std::string>& Printed() const { return printed_; }
  /// Bytes written to the terminal as they are, one entry per WriteTerminal.
  const std::vector<std::string>& Written() const { return written_; }
  /// How many times the terminal was handed over (HandOver ran).
  int HandOvers() const { return hand_overs_; }
  /// The model's current view.
  std::string View() { return model_.View(); }
  bool QuitRequested() const { return dispatcher_.Quit(); }

 private:
  void Spawn(Cmd cmd, SequenceRef seq) override;
  void Print(std::string text) override { printed_.push_back(std::move(text)); }
  void Write(std::string bytes) override { written_.push_back(std::move(bytes)); }
  void Schedule(TickRequestMsg request, SequenceRef seq) override;
  void HandOver(std::function<Msg()> run, SequenceRef seq) override {
    ++hand_overs_;
    dispatcher_.Deliver(run(), std::move(seq));
  }

  struct Job {
    Cmd cmd;
    SequenceRef seq;
  };
  struct Timer {
    std::function<Msg(Clock::time_point)> make;
    SequenceRef seq;
  };

  Model& model_;
  Dispatcher dispatcher_;
  WindowSizeMsg size_;
  std::vector<Job> pending_;
  std::shared_ptr<Mailbox> mailbox_;  // where running Streams post
  std::deque<Envelope> arrived_;      // taken from the mailbox, not delivered yet
  int streams_ = 0;                   // Streams whose last message is not delivered yet
  std::multimap<Clock::time_point, Timer> timers_;
  Clock::time_point now_;
  std::vector<std::string> printed_;
  std::vector<std::string> written_;
  int hand_overs_ = 0;
};

}  // namespace dovrel::runtime
