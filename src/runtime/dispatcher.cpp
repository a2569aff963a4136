/*
 * Builds the runtime's commands and routes the messages they yield. A built-in command is a
 * functor holding a ready message, so Start can pass it straight to Deliver, while other commands
 * go to the host, which brings their message back later. Deliver acts on the runtime's own message
 * types and gives the rest to the model, whose answer is started in turn. The sequence reference
 * travels with each step, and Advance uses it to start the next command once the current one is
 * done.
 */
#include "runtime/dispatcher.hpp"

#include <algorithm>
#include <utility>

namespace dovrel::runtime {
namespace {

// The functor behind the runtime's own commands; recognised by type so they
// run on the loop instead of costing a thread hop.
struct Immediate {
  Msg msg;
  Msg operator()() const { return msg; }
};

// The post of a Stream run outside a program: there is no loop to take anything.
class RefusedPost final : public Post {
 public:
  bool operator()(Msg /*msg*/) override { return false; }
};

// Empty commands are removed first so that Batch and Sequence can judge by size: none left gives
// an empty command, and a single one is returned without a wrapper.
std::vector<Cmd> NonEmpty(std::vector<Cmd> cmds) {
  std::erase_if(cmds, [](const Cmd& c) { return !c; });
  return cmds;
}

}  // namespace

// The pointer leads into the functor stored in `cmd`, so it is valid only while that command lives
// unchanged.
const Msg* ImmediateMessage(const Cmd& cmd) {
  const auto* imm = cmd.target<Immediate>();
  return imm != nullptr ? &imm->msg : nullptr;
}

Msg StreamWork::operator()() const {
  RefusedPost refused;
  return work(refused);
}

const StreamWork* StreamOf(const Cmd& cmd) { return cmd.target<StreamWork>(); }

// Out-of-range limits are raised rather than refused: a bound of 0 becomes 1 and a negative
// latency becomes 0.
Cmd Stream(std::function<Msg(Post&)> work, std::size_t bound, std::chrono::milliseconds latency) {
  return StreamWork{std::move(work), std::max<std::size_t>(bound, 1), std::max(latency, std::chrono::milliseconds(0))};
}

Cmd Emit(Msg msg) { return Immediate{std::move(msg)}; }

Cmd Quit() { return Immediate{QuitMsg{}}; }

Cmd Batch(std::vector<Cmd> cmds) {
  cmds = NonEmpty(std::move(cmds));
  if (cmds.empty()) return nullptr;
  if (cmds.size() == 1) return cmds.front();
  return Immediate{BatchMsg{std::move(cmds)}};
}

Cmd Sequence(std::vector<Cmd> cmds) {
  cmds = NonEmpty(std::move(cmds));
  if (cmds.empty()) return nullptr;
  if (cmds.size() == 1) return cmds.front();
  return Immediate{SequenceMsg{std::move(cmds)}};
}

Cmd Println(std::string text) { return Immediate{PrintMsg{std::move(text)}}; }

Cmd WriteTerminal(std::string bytes) { return Immediate{WriteMsg{std::move(bytes)}}; }

Cmd HandOver(std::function<Msg()> run) { return Immediate{HandOverMsg{std::move(run)}}; }

Cmd Tick(std::chrono::steady_clock::duration after, std::function<Msg(std::chrono::steady_clock::time_point)> make) {
  return Immediate{TickRequestMsg{after, std::move(make)}};
}

void Dispatcher::Init() { Start(model_.Init(), nullptr); }

void Dispatcher::Deliver(Msg msg, SequenceRef seq) {
  if (quit_) return;
  if (!msg.has_value()) {
    Advance(std::move(seq));
  } else if (std::any_cast<QuitMsg>(&msg) != nullptr) {
    quit_ = true;
  } else if (auto* batch = std::any_cast<BatchMsg>(&msg)) {
    // Batch members start without the sequence, so the sequence moves on without waiting for their
    // results.
    for (const Cmd& cmd : batch->cmds) Start(cmd, nullptr);
    Advance(std::move(seq));
  } else if (auto* sequence = std::any_cast<SequenceMsg>(&msg)) {
    auto inner = std::make_shared<SequenceState>();
    inner->cmds = std::move(sequence->cmds);
    // The outer sequence is parked as the parent and is not advanced here; it resumes when the
    // inner one runs out.
    inner->parent = std::move(seq);
    Advance(std::move(inner));
  } else if (auto* print = std::any_cast<PrintMsg>(&msg)) {
    host_.Print(std::move(print->text));
    Advance(std::move(seq));
  } else if (auto* write = std::any_cast<WriteMsg>(&msg)) {
    host_.Write(std::move(write->bytes));
    Advance(std::move(seq));
  } else if (auto* hand = std::any_cast<HandOverMsg>(&msg)) {
    host_.HandOver(std::move(hand->run), std::move(seq));
  } else if (auto* tick = std::any_cast<TickRequestMsg>(&msg)) {
    if (tick->make) {
      host_.Schedule(std::move(*tick), std::move(seq));
    } else {
      Advance(std::move(seq));
    }
  } else {
    // The command the model returns is not part of the sequence, which goes on without waiting for
    // it.
    Start(model_.Update(msg), nullptr);
    Advance(std::move(seq));
  }
}

void Dispatcher::Start(const Cmd& cmd, SequenceRef seq) {
  if (quit_) return;
  if (!cmd) {
    Advance(std::move(seq));
  } else if (const Msg* msg = ImmediateMessage(cmd)) {
    Deliver(*msg, std::move(seq));
  } else {
    host_.Spawn(cmd, std::move(seq));
  }
}

void Dispatcher::Advance(SequenceRef seq) {
  while (seq && !quit_) {
    if (seq->next < seq->cmds.size()) {
      // `next` moves on before Start, because an immediate command comes back into Advance with
      // this same sequence before Start returns and would otherwise run again.
      const Cmd& cmd = seq->cmds[seq->next++];
      Start(cmd, seq);
      return;
    }
    // In Sequence{A, Sequence{B, C}, D} the inner one ends after C; its parent already has `next`
    // at 2, so the loop goes round and starts D.
    seq = seq->parent;  // this sequence has run to its end
  }
}

}  // namespace dovrel::runtime
