// The message routing shared by the terminal loop and the test driver: what
// Quit, Batch, Sequence, Println, WriteTerminal and Tick mean, which messages reach the
// model, and how a sequence moves on. Where commands run and where printed
// text and timers go is the host's business.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/program.hpp"

namespace dovrel::runtime {

/// A sequence in progress: the next command to run, and the sequence that
/// continues once this one has run to its end.
struct SequenceState {
  std::vector<Cmd> cmds;
  size_t next = 0;
  std::shared_ptr<SequenceState> parent;
};
using SequenceRef = std::shared_ptr<SequenceState>;

class DispatchHost {
 public:
  virtual ~DispatchHost() = default;
  /// Runs a command that may block, and later hands its message (empty for
  /// none) with `seq` to `Dispatcher::Deliver` on the loop. A Stream
  /// (`StreamOf`) hands each posted message without `seq`, and its last with it.
  virtual void Spawn(Cmd cmd, SequenceRef seq) = 0;
  /// Text for the scroll-back.
  virtual void Print(std::string text) = 0;
  /// Bytes for the terminal, written as they are.
  virtual void Write(std::string bytes) = 0;
  /// Runs `run` with the terminal handed over, then hands its message with
  /// `seq` to `Dispatcher::Deliver`.
  virtual void HandOver(std::function<Msg()> run, SequenceRef seq) = 0;
  /// Delivers `request.make(now)` with `seq` once `request.after` has passed.
  virtual void Schedule(TickRequestMsg request, SequenceRef seq) = 0;
};

/// Not thread-safe: lives on the loop, like the model.
class Dispatcher {
 public:
  Dispatcher(Model& model, DispatchHost& host) : model_(model), host_(host) {}

  /// Starts the model's initial command.
  void Init();
  /// Handles one message; `seq` is the sequence that produced it, if any.
  /// Exceptions from the model pass through.
  void Deliver(Msg msg, SequenceRef seq = nullptr);
  /// True once a QuitMsg was handled; later messages are dropped.
  bool Quit() const { return quit_; }

 private:
  void Start(const Cmd& cmd, SequenceRef seq);
  void Advance(SequenceRef seq);

  Model& model_;
  DispatchHost& host_;
  bool quit_ = false;
};

/// What a Stream command carries; calling it runs `work` with every post refused.
struct StreamWork {
  std::function<Msg(Post&)> work;
  std::size_t bound = 1;
  std::chrono::milliseconds latency{0};
  Msg operator()() const;
};

/// The work of a Stream command; nullptr for any other command.
const StreamWork* StreamOf(const Cmd& cmd);

/// The message of a command made by Emit/Quit/Batch/Sequence/Println/Tick,
/// which never block; nullptr for any other command.
const Msg* ImmediateMessage(const Cmd& cmd);

}  // namespace dovrel::runtime
