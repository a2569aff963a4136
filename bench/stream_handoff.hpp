// The hand-off of a streamed answer from the network side to the program
// loop, on its own: a producer hands N pieces to a real program loop (on a
// terminal that only wakes and discards output) whose model only appends
// them. Two ways, measured in the same run:
//   - baseline: how turns worked before the Stream command, reproduced here
//     only: a thread of its own per turn pushes into a bounded queue (128),
//     and the model re-issues a blocking "wait for the next event" command
//     after every piece, which holds an executor worker and posts one
//     message into the mailbox per piece;
//   - Stream: the producer runs on the executor and posts each piece
//     straight into the loop's mailbox (bound 128).
// The figure is the processor time of the whole process per piece.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "platform/terminal.hpp"
#include "runtime/program.hpp"

namespace dovrel::bench {

// A terminal that types nothing and shows nothing: Read waits for a wake or
// the time-out the loop asks for.
class QuietTerminal final : public platform::Terminal {
 public:
  Result<> EnterRaw(std::string /*restore_sequence*/) override { return {}; }
  void SetRestoreSequence(std::string /*restore_sequence*/) override {}
  void Restore() override {}
  Result<platform::TerminalSize> Size() override { return platform::TerminalSize{100, 40}; }
  Result<> Write(std::string_view /*bytes*/) override { return {}; }
  Result<platform::TerminalInput> Read(std::optional<std::chrono::milliseconds> timeout) override {
    std::unique_lock lock(mu_);
    if (timeout) {
      cv_.wait_for(lock, *timeout, [&] { return woken_; });
    } else {
      cv_.wait(lock, [&] { return woken_; });
    }
    woken_ = false;
    return platform::TerminalInput{};
  }
  void Wake() override {
    std::lock_guard lock(mu_);
    woken_ = true;
    cv_.notify_one();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool woken_ = false;
};

struct Piece {
  std::string text;
};
struct End {};

// The old turn queue, as it was: the producer waits while it is full, the
// consumer while it is empty.
class OldQueue {
 public:
  void Push(runtime::Msg msg) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return items_.size() < kCapacity; });
    items_.push_back(std::move(msg));
    cv_.notify_all();
  }
  runtime::Msg Receive() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !items_.empty(); });
    runtime::Msg msg = std::move(items_.front());
    items_.pop_front();
    cv_.notify_all();
    return msg;
  }

 private:
  static constexpr std::size_t kCapacity = 128;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<runtime::Msg> items_;
};

// Appends every piece; quits at the end. `old_way` picks the hand-off.
class HandOffModel final : public runtime::Model {
 public:
  HandOffModel(const std::vector<std::string>& pieces, bool old_way, std::chrono::microseconds pace)
      : pieces_(pieces), old_way_(old_way), pace_(pace) {}
  ~HandOffModel() override {
    if (producer_.joinable()) producer_.join();
  }

  runtime::Cmd Init() override {
    if (!old_way_) {
      return runtime::Stream([pieces = pieces_, pace = pace_](runtime::Post& post) -> runtime::Msg {
        for (const auto& p : pieces) {
          if (pace.count() > 0) std::this_thread::sleep_for(pace);
          if (!post(Piece{p})) break;
        }
        return End{};
      });
    }
    producer_ = std::thread([this] {
      for (const auto& p : pieces_) {
        if (pace_.count() > 0) std::this_thread::sleep_for(pace_);
        queue_.Push(Piece{p});
      }
      queue_.Push(End{});
    });
    return Wait();
  }
  runtime::Cmd Update(const runtime::Msg& msg) override {
    if (const auto* piece = std::any_cast<Piece>(&msg)) {
      answer_ += piece->text;
      return old_way_ ? Wait() : nullptr;
    }
    if (std::any_cast<End>(&msg) != nullptr) return runtime::Quit();
    return nullptr;
  }
  std::string View() override { return std::to_string(answer_.size()); }
  std::size_t Received() const { return answer_.size(); }

 private:
  runtime::Cmd Wait() {
    return [this] { return queue_.Receive(); };
  }

  const std::vector<std::string>& pieces_;
  bool old_way_;
  std::chrono::microseconds pace_;
  OldQueue queue_;
  std::thread producer_;
  std::string answer_;
};

// Processor seconds of the whole process for one hand-off of `pieces`.
inline double HandOffCpu(const std::vector<std::string>& pieces, bool old_way, std::chrono::microseconds pace) {
  QuietTerminal term;
  HandOffModel model(pieces, old_way, pace);
  const double start = CpuSeconds();
  auto ran = runtime::Run(Context::Background(), model, term, {.alt_screen = true, .fps = 60});
  const double spent = CpuSeconds() - start;
  if (!ran) std::fprintf(stderr, "hand-off failed: %s\n", ran.error().Message().c_str());
  return spent;
}

}  // namespace dovrel::bench
