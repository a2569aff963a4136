#include "runtime/executor.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace dovrel::runtime {

struct Executor::State {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::function<void()>> tasks;
  size_t idle = 0;
};

namespace {

constexpr auto kIdleLifetime = std::chrono::seconds(10);

void Work(std::shared_ptr<Executor::State> state) {
  std::unique_lock lock(state->mu);
  for (;;) {
    if (state->tasks.empty()) {
      ++state->idle;
      bool got = state->cv.wait_for(lock, kIdleLifetime, [&] { return !state->tasks.empty(); });
      --state->idle;
      if (!got) return;
    }
    std::function<void()> task = std::move(state->tasks.front());
    state->tasks.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // release captures before waiting again
    lock.lock();
  }
}

}  // namespace

Executor::Executor() : state_(std::make_shared<State>()) {}

void Executor::Submit(std::function<void()> task) {
  std::lock_guard lock(state_->mu);
  state_->tasks.push_back(std::move(task));
  // Every queued task needs a worker of its own: the ones running may block.
  if (state_->tasks.size() > state_->idle) {
    std::thread(Work, state_).detach();
  } else {
    state_->cv.notify_one();
  }
}

Executor& Executor::Shared() {
  static auto* executor = new Executor();  // workers may outlive static destruction
  return *executor;
}

}  // namespace dovrel::runtime
