// A scripted terminal for runtime tests: input chunks queued by the test are
// returned one per Read, output lands in a VtScreen (whose answers to cursor
// position queries come back as input, unless switched off), and raw-mode
// switches and the restore sequence are recorded. Thread-safe: the program runs on another thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/terminal.hpp"
#include "runtime/vt_screen.hpp"

namespace dovrel::runtime::testing {

class FakeTerminal final : public platform::Terminal {
 public:
  FakeTerminal(int width, int height) : screen_(width, height), size_{width, height} {}

  Result<> EnterRaw(std::string restore_sequence) override {
    std::lock_guard lock(mu_);
    raw_ = true;
    ++raw_entries_;
    restore_ = std::move(restore_sequence);
    return {};
  }
  void SetRestoreSequence(std::string restore_sequence) override {
    std::lock_guard lock(mu_);
    restore_ = std::move(restore_sequence);
  }
  void Restore() override {
    std::lock_guard lock(mu_);
    if (!raw_) return;
    raw_ = false;
    screen_.Write(restore_);
  }
  Result<platform::TerminalSize> Size() override {
    std::lock_guard lock(mu_);
    return size_;
  }
  Result<> Write(std::string_view bytes) override {
    std::lock_guard lock(mu_);
    screen_.Write(bytes);
    log_.emplace_back(bytes);
    ++writes_;
    bytes_ += bytes.size();
    std::string replies = screen_.TakeReplies();
    if (answers_ && !replies.empty()) {
      input_.push_back(std::move(replies));
      cv_.notify_all();
    }
    return {};
  }
  Result<platform::TerminalInput> Read(std::optional<std::chrono::milliseconds> timeout) override {
    std::unique_lock lock(mu_);
    auto ready = [&] { return !input_.empty() || resized_ || woken_ || closed_; };
    if (timeout) {
      cv_.wait_for(lock, *timeout, ready);
    } else {
      cv_.wait(lock, ready);
    }
    if (closed_ && input_.empty()) return Fail("read terminal: end of input");
    platform::TerminalInput in;
    if (!input_.empty()) {
      in.bytes = std::move(input_.front());
      input_.pop_front();
    }
    in.resized = std::exchange(resized_, false);
    woken_ = false;
    return in;
  }
  void Wake() override {
    std::lock_guard lock(mu_);
    woken_ = true;
    cv_.notify_all();
  }

  // --- the test's side ---
  void Type(std::string bytes) {
    std::lock_guard lock(mu_);
    input_.push_back(std::move(bytes));
    cv_.notify_all();
  }
  void ResizeTo(int width, int height) {
    std::lock_guard lock(mu_);
    size_ = {width, height};
    screen_.Resize(width, height);
    resized_ = true;
    cv_.notify_all();
  }
  void CloseInput() {
    std::lock_guard lock(mu_);
    closed_ = true;
    cv_.notify_all();
  }
  template <class F>
  auto WithScreen(F&& f) {
    std::lock_guard lock(mu_);
    return f(screen_);
  }
  bool Raw() {
    std::lock_guard lock(mu_);
    return raw_;
  }
  int RawEntries() {
    std::lock_guard lock(mu_);
    return raw_entries_;
  }
  /// Every write so far, one entry each.
  std::vector<std::string> Log() {
    std::lock_guard lock(mu_);
    return log_;
  }
  int Writes() {
    std::lock_guard lock(mu_);
    return writes_;
  }
  size_t Bytes() {
    std::lock_guard lock(mu_);
    return bytes_;
  }
  std::string RestoreSequence() {
    std::lock_guard lock(mu_);
    return restore_;
  }
  /// Whether cursor position queries are answered (a terminal that does not).
  void Answers(bool on) {
    std::lock_guard lock(mu_);
    answers_ = on;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  VtScreen screen_;
  platform::TerminalSize size_;
  std::deque<std::string> input_;
  std::string restore_;
  bool raw_ = false, resized_ = false, woken_ = false, closed_ = false;
  int raw_entries_ = 0;
  int writes_ = 0;
  std::vector<std::string> log_;  // every write, whole
  size_t bytes_ = 0;
  bool answers_ = true;
};

}  // namespace dovrel::runtime::testing
