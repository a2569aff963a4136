#include "core/context.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace dovrel {
namespace {

using namespace std::chrono_literals;

TEST(ContextTest, CancelEndsChildrenNotParents) {
  CancelScope parent(Context::Background());
  CancelScope child(parent.context());
  CancelScope grandchild(child.context());
  child.Cancel();
  EXPECT_TRUE(grandchild.context().Done());
  EXPECT_TRUE(IsCanceled(grandchild.context().Err()));
  EXPECT_FALSE(parent.context().Done());
  EXPECT_FALSE(Context::Background().Done());
}

TEST(ContextTest, ChildOfEndedParentStartsEnded) {
  CancelScope parent(Context::Background());
  parent.Cancel();
  CancelScope child(parent.context());
  EXPECT_TRUE(child.context().Done());
}

TEST(ContextTest, DeadlineEndsWithDeadlineError) {
  CancelScope scope(Context::Background(), 20ms);
  EXPECT_FALSE(scope.context().Done());
  EXPECT_TRUE(scope.context().WaitFor(2s));
  EXPECT_TRUE(scope.context().Err().Is(ErrDeadlineExceeded));
  EXPECT_FALSE(IsCanceled(scope.context().Err()));
}

TEST(ContextTest, ChildInheritsEarlierParentDeadline) {
  auto soon = Clock::now() + 1s;
  CancelScope parent(Context::Background(), soon);
  CancelScope child(parent.context(), Clock::now() + 1h);
  EXPECT_EQ(child.context().Deadline(), soon);
}

TEST(ContextTest, OnDoneRunsOnceAndCanBeRemoved) {
  CancelScope scope(Context::Background());
  std::atomic<int> runs = 0, removed = 0;
  scope.context().OnDone([&] { ++runs; });
  int id = scope.context().OnDone([&] { ++removed; });
  scope.context().RemoveOnDone(id);
  std::thread other([&] { scope.Cancel(); });
  other.join();
  scope.Cancel();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(removed, 0);
  scope.context().OnDone([&] { ++runs; });  // already ended: runs at once
  EXPECT_EQ(runs, 2);
}

TEST(ContextTest, ScopeCancelsOnDestruction) {
  std::function<void()> cancel;
  Context ctx = Context::Background();
  {
    CancelScope scope(Context::Background());
    ctx = scope.context();
    cancel = scope.Canceler();
  }
  EXPECT_TRUE(ctx.Done());
  cancel();  // harmless after the scope is gone
}

}  // namespace
}  // namespace dovrel
