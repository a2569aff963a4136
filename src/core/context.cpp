/*
 * Ends contexts and passes the end down to their children. Whatever the cause, it goes through
 * State::End, which records the first reason, wakes the waiters and runs the callbacks. A child
 * hooks a callback into its parent; it holds the parent strongly while the parent's callback holds
 * it weakly, so the two form no cycle. Deadlines are served by one background thread, and
 * CancelScope cancels and unhooks its child when destroyed.
 */
#include "core/context.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace dovrel {

const Error ErrCanceled = Error::Sentinel("context canceled");
const Error ErrDeadlineExceeded = Error::Sentinel("context deadline exceeded");

bool IsCanceled(const Error& err) { return err.Is(ErrCanceled); }

struct Context::State {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  Error err;
  std::optional<Clock::time_point> deadline;
  std::map<int, std::function<void()>> callbacks;
  int next_id = 0;
  std::shared_ptr<State> parent;
  // -1 means no hook was made: there is no parent, or it had already ended. Real ids start at 0.
  int parent_hook = -1;

  void End(const Error& why) {
    std::map<int, std::function<void()>> run;
    {
      std::lock_guard lock(mu);
      // The first reason stays: a deadline passing after a cancel leaves ErrCanceled in place.
      if (done) return;
      done = true;
      err = why;
      // Callbacks are taken out under the lock but run after it is released, as one that calls
      // Done or RemoveOnDone on this context would otherwise deadlock. From here on RemoveOnDone
      // no longer stops them.
      run.swap(callbacks);
    }
    cv.notify_all();
    for (auto& [id, fn] : run) fn();
  }
};

namespace {

// One thread serves every deadline, so a context with a timeout costs no thread.
class DeadlineTimer {
 public:
  // The timer is not destroyed at exit because its detached thread may still be using the mutex
  // and the map.
  static DeadlineTimer& Get() {
    static DeadlineTimer* timer = new DeadlineTimer();  // lives until exit
    return *timer;
  }

  void Add(Clock::time_point when, std::weak_ptr<Context::State> state) {
    std::lock_guard lock(mu_);
    entries_.emplace(when, std::move(state));
    if (!started_) {
      started_ = true;
      std::thread([this] { Loop(); }).detach();
    }
    // The new entry may be nearer than the one the loop sleeps for, so the loop must look again.
    cv_.notify_one();
  }

 private:
  void Loop() {
    std::unique_lock lock(mu_);
    for (;;) {
      if (entries_.empty()) {
        cv_.wait(lock);
        continue;
      }
      auto first = entries_.begin();
      if (Clock::now() < first->first) {
        // The lock is released while waiting, yet `first` stays valid: only this loop erases
        // entries, and inserting into a multimap moves none.
        cv_.wait_until(lock, first->first);
        continue;
      }
      auto state = first->second.lock();
      entries_.erase(first);
      // End runs callbacks, and one that makes a context with a deadline calls Add, which needs
      // this lock. A slow callback here delays the other deadlines.
      lock.unlock();
      if (state) state->End(ErrDeadlineExceeded);
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::multimap<Clock::time_point, std::weak_ptr<Context::State>> entries_;
  bool started_ = false;
};

std::shared_ptr<Context::State> NewChild(const std::shared_ptr<Context::State>& parent,
                                         std::optional<Clock::time_point> deadline) {
  auto state = std::make_shared<Context::State>();
  state->parent = parent;
  if (parent) {
    std::lock_guard lock(parent->mu);
    state->deadline = parent->deadline;
  }
  // The nearer deadline wins: under a parent with 10 seconds left, a child asking for 20 keeps 10,
  // and one asking for 5 gets 5.
  if (deadline && (!state->deadline || *deadline < *state->deadline)) {
    state->deadline = deadline;
  }
  if (parent) {
    std::weak_ptr<Context::State> weak = state;
    Context::State& p = *parent;
    // Testing `done` and adding the hook share one lock, so the parent cannot end in between and
    // miss the child.
    std::unique_lock lock(p.mu);
    if (p.done) {
      Error why = p.err;
      lock.unlock();
      state->End(why);
    } else {
      int id = p.next_id++;
      p.callbacks.emplace(id, [weak, &p] {
        // `p` is safe to use once the child is locked, because the child keeps its parent alive.
        if (auto s = weak.lock()) s->End(p.err);
      });
      state->parent_hook = id;
    }
  }
  if (state->deadline && !state->done) {
    if (Clock::now() >= *state->deadline) {
      state->End(ErrDeadlineExceeded);
    } else {
      DeadlineTimer::Get().Add(*state->deadline, state);
    }
  }
  return state;
}

// Without this a long-lived parent, such as the root, would gather a dead callback for each
// finished child.
void Detach(const std::shared_ptr<Context::State>& state) {
  if (!state->parent || state->parent_hook < 0) return;
  std::lock_guard lock(state->parent->mu);
  state->parent->callbacks.erase(state->parent_hook);
}

}  // namespace

Context Context::Background() {
  static const std::shared_ptr<State> root = std::make_shared<State>();
  return Context(root);
}

bool Context::Done() const {
  std::lock_guard lock(state_->mu);
  return state_->done;
}

Error Context::Err() const {
  std::lock_guard lock(state_->mu);
  return state_->err;
}

std::optional<Clock::time_point> Context::Deadline() const {
  std::lock_guard lock(state_->mu);
  return state_->deadline;
}

bool Context::WaitFor(Clock::duration timeout) const {
  std::unique_lock lock(state_->mu);
  return state_->cv.wait_for(lock, timeout, [&] { return state_->done; });
}

void Context::Wait() const {
  std::unique_lock lock(state_->mu);
  state_->cv.wait(lock, [&] { return state_->done; });
}

int Context::OnDone(std::function<void()> fn) const {
  std::unique_lock lock(state_->mu);
  if (state_->done) {
    // Unlocked first, so that `fn` may use this context.
    lock.unlock();
    fn();
    return -1;
  }
  int id = state_->next_id++;
  state_->callbacks.emplace(id, std::move(fn));
  return id;
}

void Context::RemoveOnDone(int id) const {
  std::lock_guard lock(state_->mu);
  state_->callbacks.erase(id);
}

CancelScope::CancelScope(const dovrel::Context& parent) : ctx_(NewChild(parent.SharedState(), std::nullopt)) {}

CancelScope::CancelScope(const dovrel::Context& parent, Clock::time_point deadline)
    : ctx_(NewChild(parent.SharedState(), deadline)) {}

CancelScope::~CancelScope() {
  if (!ctx_.state_) return;  // moved from
  Cancel();
  Detach(ctx_.state_);
}

void CancelScope::Cancel() const { ctx_.state_->End(ErrCanceled); }

std::function<void()> CancelScope::Canceler() const {
  // Held weakly, so a kept cancel function does not keep the state alive and does nothing once it
  // is gone.
  std::weak_ptr<dovrel::Context::State> weak = ctx_.state_;
  return [weak] {
    if (auto s = weak.lock()) s->End(ErrCanceled);
  };
}

}  // namespace dovrel
