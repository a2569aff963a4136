/*
 * Exercises cancellation, deadlines and end callbacks across chains of scopes. A CancelScope makes
 * a context below a parent context, and an end travels down the chain, not up. Err then tells a
 * cancel from a passed deadline.
 */
#include "core/context.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace dovrel {
namespace {

using namespace std::chrono_literals;

TEST(ContextTest, CancelEndsChildrenNotParents) {
  CancelScope parent(Context::Background());
  CancelScope child(parent.Context());
  CancelScope grandchild(child.Context());
  child.Cancel();
  EXPECT_TRUE(grandchild.Context().Done());
  EXPECT_TRUE(IsCanceled(grandchild.Context().Err()));
  EXPECT_FALSE(parent.Context().Done());
  EXPECT_FALSE(Context::Background().Done());
}

TEST(ContextTest, ChildOfEndedParentStartsEnded) {
  CancelScope parent(Context::Background());
  parent.Cancel();
  CancelScope child(parent.Context());
  EXPECT_TRUE(child.Context().Done());
}

TEST(ContextTest, DeadlineEndsWithDeadlineError) {
  CancelScope scope(Context::Background(), 20ms);
  EXPECT_FALSE(scope.Context().Done());
  // The wait may take 2s but should end after about 20ms; the wide gap keeps a slow machine from
  // failing it.
  EXPECT_TRUE(scope.Context().WaitFor(2s));
  EXPECT_TRUE(scope.Context().Err().Is(ErrDeadlineExceeded));
  EXPECT_FALSE(IsCanceled(scope.Context().Err()));
}

TEST(ContextTest, ChildInheritsEarlierParentDeadline) {
  auto soon = Clock::now() + 1s;
  CancelScope parent(Context::Background(), soon);
  CancelScope child(parent.Context(), Clock::now() + 1h);
  // The earlier of the two limits wins: one second from the parent, not the hour asked for.
  EXPECT_EQ(child.Context().Deadline(), soon);
}

TEST(ContextTest, OnDoneRunsOnceAndCanBeRemoved) {
  CancelScope scope(Context::Background());
  // Atomic because a callback may run on the thread that cancels.
  std::atomic<int> runs = 0, removed = 0;
  scope.Context().OnDone([&] { ++runs; });
  int id = scope.Context().OnDone([&] { ++removed; });
  scope.Context().RemoveOnDone(id);
  std::thread other([&] { scope.Cancel(); });
  other.join();
  scope.Cancel();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(removed, 0);
  scope.Context().OnDone([&] { ++runs; });  // already ended: runs at once
  EXPECT_EQ(runs, 2);
}

TEST(ContextTest, ScopeCancelsOnDestruction) {
  std::function<void()> cancel;
  Context ctx = Context::Background();
  {
    CancelScope scope(Context::Background());
    ctx = scope.Context();
    // Kept beyond the block to show that a canceler does not need a living scope.
    cancel = scope.Canceler();
  }
  EXPECT_TRUE(ctx.Done());
  cancel();  // harmless after the scope is gone
}

}  // namespace
}  // namespace dovrel
