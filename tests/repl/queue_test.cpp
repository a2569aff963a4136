// The turn's bounded queue: back-pressure, draining after close, and the
// consumer's way out.
#include "repl/queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "repl/messages.hpp"

namespace dovrel::repl {
namespace {

using namespace std::chrono_literals;

TEST(EventQueueTest, ProducerWaitsWhileFull) {
  EventQueue q(128);
  // Filling the queue exactly to its capacity must not block, or the test would hang here.
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(q.Push(DeltaMsg{std::to_string(i), ""}));
  std::atomic<bool> pushed = false;
  std::thread producer([&] {
    q.Push(DoneMsg{});
    pushed = true;
  });
  // A producer thread that starts late can only make the next check pass, never fail it wrongly.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(pushed) << "the 129th message waits for room";
  EXPECT_EQ(q.Size(), 128u);
  auto first = q.Receive();
  ASSERT_TRUE(first);
  EXPECT_EQ(std::any_cast<DeltaMsg>(*first).Content, "0");
  // The flag is set after Push returns, so it is read only after the join. One message left and
  // one came in, which keeps the size at 128.
  producer.join();
  EXPECT_TRUE(pushed);
  EXPECT_EQ(q.Size(), 128u);
}

TEST(EventQueueTest, ClosedQueueDrainsThenYieldsNothing) {
  EventQueue q(4);
  q.Push(DeltaMsg{"a", ""});
  q.Push(DoneMsg{});
  q.Close();
  EXPECT_FALSE(q.Push(DeltaMsg{"late", ""}));
  EXPECT_TRUE(q.Receive());
  auto last = q.Receive();
  ASSERT_TRUE(last);
  // The pointer form of any_cast yields null for another type instead of throwing.
  EXPECT_NE(std::any_cast<DoneMsg>(&*last), nullptr);
  EXPECT_FALSE(q.Receive());
}

TEST(EventQueueTest, AbandonWakesBothSides) {
  EventQueue full(1);
  full.Push(DeltaMsg{});
  auto producer = std::async(std::launch::async, [&] { return full.Push(DeltaMsg{}); });
  EventQueue empty(1);
  auto consumer = std::async(std::launch::async, [&] { return empty.Receive().has_value(); });
  std::this_thread::sleep_for(20ms);
  // Both futures are still blocked at this point, so get() would never return without these calls.
  full.Abandon();
  empty.Abandon();
  EXPECT_FALSE(producer.get());
  EXPECT_FALSE(consumer.get());
}

}  // namespace
}  // namespace dovrel::repl
