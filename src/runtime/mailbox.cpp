#include "runtime/mailbox.hpp"

#include <utility>

#include "runtime/executor.hpp"

namespace dovrel::runtime {
namespace {

class MailboxPost final : public Post {
 public:
  MailboxPost(std::shared_ptr<Mailbox> mailbox, const StreamWork& stream)
      : mailbox_(std::move(mailbox)), flow_(std::make_shared<Flow>(Flow{stream.bound, 0})) {}
  bool operator()(Msg msg) override { return mailbox_->Post(std::move(msg), flow_); }
  const std::shared_ptr<Flow>& flow() const { return flow_; }

 private:
  std::shared_ptr<Mailbox> mailbox_;
  std::shared_ptr<Flow> flow_;
};

}  // namespace

void Mailbox::Post(Envelope e) {
  std::lock_guard lock(mu_);
  if (wake_) Queue(std::move(e));
}

bool Mailbox::Post(Msg msg, const std::shared_ptr<Flow>& flow) {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [&] { return !wake_ || flow->in_flight < flow->bound; });
  if (!wake_) return false;
  ++flow->in_flight;
  Queue(Envelope{.msg = std::move(msg), .seq = nullptr, .failure = nullptr, .flow = flow, .last = false});
  return true;
}

void Mailbox::Queue(Envelope e) {
  const bool was_empty = queue_.empty();
  queue_.push_back(std::move(e));
  if (sleeping_) {
    sleeping_ = false;  // one wake-up per sleep
    wake_();
  }
  if (was_empty) changed_.notify_all();
}

std::optional<std::chrono::milliseconds> Mailbox::Sleep(std::optional<std::chrono::milliseconds> timeout) {
  std::lock_guard lock(mu_);
  if (!queue_.empty()) return std::chrono::milliseconds(0);
  sleeping_ = true;
  return timeout;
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
  return std::exchange(queue_, {});
}

std::deque<Envelope> Mailbox::TakeWaiting() {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [&] { return !queue_.empty() || !wake_; });
  return std::exchange(queue_, {});
}

void Mailbox::Handled(const Envelope& e) {
  if (!e.flow || e.last) return;
  std::lock_guard lock(mu_);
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
    Envelope last{.msg = {}, .seq = seq, .failure = nullptr, .flow = post.flow(), .last = true};
    try {
      last.msg = stream.work(post);
    } catch (...) {
      last.failure = std::current_exception();
    }
    mailbox->Post(std::move(last));
  });
}

}  // namespace dovrel::runtime
