/*
 * Carries messages from executor threads to the loop through one locked queue, and decides when a
 * sleeping loop must be roused. The loop calls Sleep, then Awake, then Take, and passes each
 * envelope to Handled, which gives back the room a stream's Post counted. Producers short of room
 * and a TakeWaiting caller short of mail wait on the same condition variable; an empty wake_ means
 * closed and ends both waits.
 */
#include "runtime/mailbox.hpp"

#include <algorithm>
#include <utility>

#include "runtime/executor.hpp"

namespace dovrel::runtime {
namespace {

class MailboxPost final : public Post {
 public:
  MailboxPost(std::shared_ptr<Mailbox> mailbox, const StreamWork& stream)
      : mailbox_(std::move(mailbox)), flow_(std::make_shared<Flow>(Flow{stream.bound, stream.latency, 0})) {}
  bool operator()(Msg msg) override { return mailbox_->Post(std::move(msg), flow_); }
  const std::shared_ptr<Flow>& SharedFlow() const { return flow_; }

 private:
  std::shared_ptr<Mailbox> mailbox_;
  std::shared_ptr<Flow> flow_;
};

}  // namespace

void Mailbox::Post(Envelope e) {
  std::lock_guard lock(mu_);
  if (wake_) Queue(std::move(e), std::chrono::milliseconds(0));
}

bool Mailbox::Post(Msg msg, const std::shared_ptr<Flow>& flow) {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [&] { return !wake_ || flow->in_flight < flow->bound; });
  if (!wake_) return false;
  // A full flow cannot wait: its producer stops until the loop comes.
  const bool full = ++flow->in_flight == flow->bound;
  // With bound 3 and latency 50 ms, the first two pieces may wait 50 ms; the third fills the flow
  // and is due at once.
  Queue(Envelope{.msg = std::move(msg), .seq = nullptr, .failure = nullptr, .flow = flow, .last = false},
        full ? std::chrono::milliseconds(0) : flow->latency);
  return true;
}

void Mailbox::Queue(Envelope e, std::chrono::milliseconds latency) {
  const bool was_empty = queue_.empty();
  queue_.push_back(std::move(e));
  const Clock::time_point due = Clock::now() + latency;
  due_ = std::min(due_, due);
  // A loop that wakes by itself in 30 ms is not roused for mail due in 50.
  if (sleeping_ && due < wakes_at_) {
    sleeping_ = false;  // one wake-up per sleep
    wake_();
  }
  if (was_empty) changed_.notify_all();
}

std::optional<std::chrono::milliseconds> Mailbox::Sleep(std::optional<std::chrono::milliseconds> timeout) {
  std::lock_guard lock(mu_);
  const Clock::time_point now = Clock::now();
  Clock::time_point until = timeout ? now + *timeout : Clock::time_point::max();
  if (!queue_.empty()) until = std::min(until, due_);
  if (until <= now) return std::chrono::milliseconds(0);
  sleeping_ = true;
  wakes_at_ = until;
  if (until == Clock::time_point::max()) return std::nullopt;
  // Rounded up: 1.2 ms left gives 2, since a shorter sleep would end before the mail is due.
  return std::chrono::ceil<std::chrono::milliseconds>(until - now);
}

void Mailbox::Awake() {
  std::lock_guard lock(mu_);
  sleeping_ = false;
}

void Mailbox::Wake() {
  std::lock_guard lock(mu_);
  if (wake_) wake_();
}

std::deque<Envelope> Mailbox::Take() {
  std::lock_guard lock(mu_);
  due_ = Clock::time_point::max();
  return std::exchange(queue_, {});
}

std::deque<Envelope> Mailbox::TakeWaiting() {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [&] { return !queue_.empty() || !wake_; });
  due_ = Clock::time_point::max();
  return std::exchange(queue_, {});
}

void Mailbox::Handled(const Envelope& e) {
  if (!e.flow || e.last) return;
  std::lock_guard lock(mu_);
  // Compares the count before the decrement: at bound 3 only the step from 3 to 2 can free a
  // waiting producer.
  if (e.flow->in_flight-- == e.flow->bound) changed_.notify_all();
}

void Mailbox::Close() {
  std::lock_guard lock(mu_);
  wake_ = nullptr;
  queue_.clear();
  changed_.notify_all();
}

void SpawnStream(const StreamWork& stream, SequenceRef seq, std::shared_ptr<Mailbox> mailbox) {
  Executor::Shared().Submit([stream, seq = std::move(seq), mailbox = std::move(mailbox)] {
    MailboxPost post(mailbox, stream);
    Envelope last{.msg = {}, .seq = seq, .failure = nullptr, .flow = post.SharedFlow(), .last = true};
    try {
      last.msg = stream.work(post);
    } catch (...) {
      last.failure = std::current_exception();
    }
    // Posted outside the flow's bound, so a full flow cannot hold back the end.
    mailbox->Post(std::move(last));
  });
}

}  // namespace dovrel::runtime
