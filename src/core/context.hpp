// Cancellation that travels down a call tree: a context is cancelled by its
// own cancel function, by its deadline passing, or by its parent ending.
// Copies share one state; all operations are thread-safe.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/error.hpp"

namespace dovrel {

using Clock = std::chrono::steady_clock;

/// The error of a context ended by its cancel function (or a parent's).
extern const Error ErrCanceled;
/// The error of a context ended by its deadline.
extern const Error ErrDeadlineExceeded;

/// True when `err` is, or wraps, the cancellation of a context.
bool IsCanceled(const Error& err);

class Context {
 public:
  struct State;

  /// The root context: never ends.
  static Context Background();

  /// True once the context has ended.
  bool Done() const;
  /// Why the context ended (`ErrCanceled` or `ErrDeadlineExceeded`); empty Error while running.
  Error Err() const;
  /// The nearest deadline along the chain, if any.
  std::optional<Clock::time_point> Deadline() const;

  /// Blocks until the context ends or `timeout` passes; returns Done().
  bool WaitFor(Clock::duration timeout) const;
  /// Blocks until the context ends.
  void Wait() const;

  /// Runs `fn` once when the context ends (at once, on this thread, if it already has).
  /// `fn` runs on whichever thread ends the context and must not block.
  /// Returns an id for `RemoveOnDone`.
  int OnDone(std::function<void()> fn) const;
  void RemoveOnDone(int id) const;

  const std::shared_ptr<State>& SharedState() const { return state_; }

 private:
  explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}
  friend class CancelScope;
  std::shared_ptr<State> state_;
};

/// Owns a child context and cancels it when asked or when destroyed, so a
/// turn's or request's context is always released on every path.
class CancelScope {
 public:
  explicit CancelScope(const dovrel::Context& parent);
  CancelScope(const dovrel::Context& parent, Clock::time_point deadline);
  CancelScope(const dovrel::Context& parent, Clock::duration timeout) : CancelScope(parent, Clock::now() + timeout) {}
  ~CancelScope();
  CancelScope(CancelScope&&) noexcept = default;
  CancelScope& operator=(CancelScope&&) noexcept = default;
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

  const dovrel::Context& Context() const { return ctx_; }
  void Cancel() const;
  /// A cancel function that stays valid after the scope is gone.
  std::function<void()> Canceler() const;

 private:
  dovrel::Context ctx_;
};

}  // namespace dovrel
