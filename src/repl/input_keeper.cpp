/*
 * Queues accepted inputs and hands them to `keep` in batches. Keep starts a write when none runs,
 * and OnKept must be called for each InputKeptMsg, or `writing_` stays set and later inputs wait
 * until KeepAtExit.
 */
#include "repl/input_keeper.hpp"

#include <utility>

#include "repl/messages.hpp"

namespace dovrel::repl {

runtime::Cmd InputKeeper::Keep(const decltype(Services::keep_input)& keep, std::string_view raw, std::string text) {
  if (!keep || raw.empty() || raw.front() == ' ' || raw.front() == '\t') return {};
  {
    const std::lock_guard lock(shared_->queue_mu);
    shared_->waiting.push_back(std::move(text));
  }
  if (writing_) return {};  // goes with the write after the running one
  return StartWrite(keep);
}

runtime::Cmd InputKeeper::OnKept(const decltype(Services::keep_input)& keep) {
  writing_ = false;
  {
    const std::lock_guard lock(shared_->queue_mu);
    if (shared_->waiting.empty()) return {};
  }
  return StartWrite(keep);
}

void InputKeeper::KeepAtExit(const decltype(Services::keep_input)& keep) {
  if (keep) WriteWaiting(*shared_, keep);
}

void InputKeeper::WriteWaiting(Shared& shared, const decltype(Services::keep_input)& keep) {
  // Locked before the queue is emptied, so a later batch cannot overtake this one.
  const std::lock_guard write(shared.write_mu);
  std::vector<std::string> taken;
  {
    const std::lock_guard lock(shared.queue_mu);
    taken = std::exchange(shared.waiting, {});
  }
  // `queue_mu` is free again here, so Keep can queue more during a slow write.
  for (std::string& entry : taken) keep(std::move(entry));
}

runtime::Cmd InputKeeper::StartWrite(const decltype(Services::keep_input)& keep) {
  writing_ = true;
  return [shared = shared_, keep]() -> runtime::Msg {
    WriteWaiting(*shared, keep);
    return InputKeptMsg{};
  };
}

}  // namespace dovrel::repl
