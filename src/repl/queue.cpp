/*
 * Both sides wait on one condition variable under one mutex, so every change of state wakes all
 * waiters and each tests its own condition again.
 */
#include "repl/queue.hpp"

namespace dovrel::repl {

bool EventQueue::Push(runtime::Msg msg) {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [&] { return items_.size() < capacity_ || closed_ || abandoned_; });
  if (closed_ || abandoned_) return false;
  items_.push_back(std::move(msg));
  changed_.notify_all();
  return true;
}

std::optional<runtime::Msg> EventQueue::Receive() {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [&] { return !items_.empty() || closed_ || abandoned_; });
  // Close alone does not end it: with two items queued, the next two calls return them and the
  // third gets nullopt. Abandon ends it at once.
  if (abandoned_ || items_.empty()) return std::nullopt;
  runtime::Msg msg = std::move(items_.front());
  items_.pop_front();
  changed_.notify_all();
  return msg;
}

void EventQueue::Close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  changed_.notify_all();
}

void EventQueue::Abandon() {
  std::lock_guard lock(mu_);
  abandoned_ = true;
  items_.clear();
  changed_.notify_all();
}

std::size_t EventQueue::Size() const {
  std::lock_guard lock(mu_);
  return items_.size();
}

}  // namespace dovrel::repl
