/*
 * Stands in for the terminal loop as the dispatcher's host, queuing commands and timers until the
 * caller asks for them. Messages from the caller go directly to the dispatcher, which calls back
 * into Spawn or Schedule when work results. RunPending empties the command queue and then the
 * Streams' mailbox, while Advance fires timers against a clock that moves only there.
 */
#include "runtime/driver.hpp"

#include "runtime/key_decoder.hpp"

namespace dovrel::runtime {

Driver::Driver(Model& model, WindowSizeMsg size)
    : model_(model),
      dispatcher_(model, *this),
      size_(size),
      mailbox_(std::make_shared<Mailbox>([] {})),  // RunPending takes the mail itself
      now_(Clock::now()) {}

Driver::~Driver() { mailbox_->Close(); }

void Driver::Init() {
  dispatcher_.Init();
  dispatcher_.Deliver(size_);
}

void Driver::Send(Msg msg) { dispatcher_.Deliver(std::move(msg)); }

void Driver::Type(std::string_view bytes) {
  // The decoder lives for one call, so a key sequence split over two calls is not joined. The
  // time-out is simulated by passing a later time, without waiting.
  KeyDecoder decoder;
  std::vector<InputEvent> events = decoder.Feed(bytes, now_);
  std::vector<InputEvent> rest = decoder.Timeout(now_ + KeyDecoder::kEscTimeout);
  events.insert(events.end(), rest.begin(), rest.end());
  for (InputEvent& ev : events) {
    if (std::holds_alternative<CursorReport>(ev)) continue;  // the runtime's own
    std::visit([&](auto& m) { dispatcher_.Deliver(std::move(m)); }, ev);
  }
}

void Driver::Resize(int width, int height) {
  size_ = WindowSizeMsg{width, height};
  dispatcher_.Deliver(size_);
}

int Driver::RunPending(int limit) {
  int ran = 0;
  while (ran < limit) {
    if (!pending_.empty()) {
      Job job = std::move(pending_.front());
      pending_.erase(pending_.begin());
      if (const StreamWork* stream = StreamOf(job.cmd)) {
        // Starting a Stream does not count towards `limit`; only delivered messages do.
        ++streams_;
        SpawnStream(*stream, std::move(job.seq), mailbox_);
        continue;
      }
      Msg msg = job.cmd();
      ++ran;
      dispatcher_.Deliver(std::move(msg), std::move(job.seq));
      continue;
    }
    if (arrived_.empty()) {
      // With no Stream running no mail can be expected, so the loop ends instead of waiting for
      // it.
      if (streams_ == 0) break;
      arrived_ = mailbox_->TakeWaiting();
    }
    Envelope e = std::move(arrived_.front());
    arrived_.pop_front();
    // Counted down before the rethrow, so a later call does not wait for a Stream that has already
    // failed.
    if (e.last) --streams_;
    if (e.failure) std::rethrow_exception(e.failure);
    ++ran;
    dispatcher_.Deliver(std::move(e.msg), std::move(e.seq));
    mailbox_->Handled(e);
  }
  return ran;
}

std::vector<Cmd> Driver::TakePending() {
  std::vector<Cmd> cmds;
  for (Job& job : pending_) cmds.push_back(std::move(job.cmd));
  pending_.clear();
  return cmds;
}

void Driver::Advance(Clock::duration d) {
  Clock::time_point until = now_ + d;
  while (!timers_.empty() && timers_.begin()->first <= until) {
    // The clock stops at each due time, so a timer set by the handler counts from there: one that
    // re-arms itself every 50ms fires four times in Advance(200ms).
    now_ = timers_.begin()->first;
    Timer t = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    dispatcher_.Deliver(t.make(now_), std::move(t.seq));
  }
  now_ = until;
}

void Driver::Spawn(Cmd cmd, SequenceRef seq) { pending_.push_back({std::move(cmd), std::move(seq)}); }

// Timers due at the same moment fire in the order they were scheduled, since a multimap keeps
// equal keys in insertion order.
void Driver::Schedule(TickRequestMsg request, SequenceRef seq) {
  timers_.emplace(now_ + request.after, Timer{std::move(request.make), std::move(seq)});
}

}  // namespace dovrel::runtime
