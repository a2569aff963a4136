/*
 * Runs a recording model under the test driver, which stands in for the program loop with a clock
 * that the test moves by hand. Input and messages go to the model, and the commands it returns are
 * run at once, queued until the test asks for them, or held by a timer. The tests read the model's
 * log, the printed lines and the pending counts to pin down the order in which these happen.
 */
#include "runtime/driver.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "runtime/recorder.hpp"

namespace dovrel::runtime {
namespace {

using namespace std::chrono_literals;

using testing::Note;
using testing::Recorder;
using testing::Say;

// The message from the init command is handled before the window size, so a model must not count
// on knowing its size by then.
TEST(DriverTest, InitThenFirstWindowSize) {
  Recorder m;
  m.init = [] { return Emit(Note{"init"}); };
  Driver d(m, {100, 30});
  d.Init();
  EXPECT_EQ(m.log, (std::vector<std::string>{"note init", "size 100x30"}));
  EXPECT_EQ(d.View(), "size 100x30");
}

TEST(DriverTest, TypeGoesThroughTheKeyDecoder) {
  Recorder m;
  Driver d(m);
  // The carriage return is enter outside the paste but becomes a line feed inside it. The esc at
  // the end is reported without moving the clock, so Type does not leave it waiting for more
  // bytes.
  d.Type("a\r\x1b[1;5A\x1b[200~x\ry\x1b[201~\x1b");
  EXPECT_EQ(m.log, (std::vector<std::string>{"key a", "key enter", "key ctrl+up", "paste x\ny", "key esc"}));
}

TEST(DriverTest, BuiltinCommandsRunAtOnceBackgroundOnesWhenAsked) {
  Recorder m;
  m.on_key["p"] = [] { return Batch({Println("printed"), Say("background")}); };
  Driver d(m);
  d.Type("p");
  EXPECT_EQ(d.Printed(), (std::vector<std::string>{"printed"}));
  EXPECT_EQ(d.PendingCount(), 1u);
  EXPECT_EQ(d.RunPending(), 1);
  EXPECT_EQ(m.log.back(), "note background");
}

// A step starts when the message of the one before it has been handled, and a nested sequence has
// to finish before the outer one goes on.
TEST(DriverTest, SequenceWaitsForEachMessage) {
  Recorder m;
  m.on_key["s"] = [] {
    return Sequence(
        {Say("one"), Println("after one"), Sequence({Say("two"), Say("three")}), Println("after three"), Quit()});
  };
  Driver d(m);
  d.Type("s");
  EXPECT_TRUE(d.Printed().empty()) << "nothing runs before 'one' is handled";
  EXPECT_EQ(d.PendingCount(), 1u);
  // One call is enough for the whole chain: handling "one" queues "two", which the same call then
  // runs, and so on to the quit.
  d.RunPending();
  EXPECT_EQ(m.log, (std::vector<std::string>{"key s", "note one", "note two", "note three"}));
  EXPECT_EQ(d.Printed(), (std::vector<std::string>{"after one", "after three"}));
  EXPECT_TRUE(d.QuitRequested());
}

// A message sent after the quit is dropped silently and does not reach the model's log.
TEST(DriverTest, QuitDropsLaterMessages) {
  Recorder m;
  m.on_key["q"] = [] { return Quit(); };
  Driver d(m);
  d.Type("q");
  d.Send(Note{"late"});
  EXPECT_TRUE(d.QuitRequested());
  EXPECT_EQ(m.log, (std::vector<std::string>{"key q"}));
}

TEST(DriverTest, TicksFireOnTheDriversClock) {
  Recorder m;
  std::vector<Driver::Clock::time_point> fired;
  // A chain of 80 ms ticks, like a frame timer.
  std::function<Cmd()> tick = [&] {
    return Tick(80ms, [&](Driver::Clock::time_point t) {
      fired.push_back(t);
      return Msg(KeyMsg{"tick", "", false});
    });
  };
  m.init = tick;
  // The tick arrives as a key message, so this hook starts the next tick and keeps the chain
  // going.
  m.on_key["tick"] = tick;
  Driver d(m);
  auto start = d.Now();
  d.Init();
  d.Advance(79ms);
  EXPECT_TRUE(fired.empty());
  // The next tick is due 80 ms after the last one fired, not after the end of the Advance call.
  // The one due at 320 ms is beyond 279 ms and stays behind as the single timer.
  d.Advance(200ms);  // up to 279 ms: ticks at 80, 160, 240
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0] - start, 80ms);
  EXPECT_EQ(fired[2] - start, 240ms);
  EXPECT_EQ(d.TimerCount(), 1u);
}

TEST(DriverTest, SequenceWaitsForTick) {
  Recorder m;
  m.on_key["t"] = [] { return Sequence({Tick(1s, [](auto) { return Msg(Note{"tock"}); }), Println("done")}); };
  Driver d(m);
  d.Type("t");
  d.Advance(999ms);
  EXPECT_TRUE(d.Printed().empty());
  d.Advance(1ms);
  EXPECT_EQ(m.log.back(), "note tock");
  EXPECT_EQ(d.Printed(), (std::vector<std::string>{"done"}));
}

TEST(DriverTest, TakePendingHandsCommandsOver) {
  Recorder m;
  m.on_key["x"] = [] { return Batch({Say("a"), Say("b")}); };
  Driver d(m);
  d.Type("x");
  auto cmds = d.TakePending();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(d.PendingCount(), 0u);
  // Commands taken over are no longer the driver's: the test runs the second one itself, skips the
  // first, and must send the result back for the model to see it.
  d.Send(cmds[1]());
  EXPECT_EQ(m.log.back(), "note b");
}

// Posts "a", "b", "c" and ends with "end"; `refused` counts the posts refused.
Cmd Letters(std::shared_ptr<std::atomic<int>> refused) {
  // The counter is shared and atomic because the stream may run on another thread and outlive the
  // caller's frame.
  return Stream([refused](Post& post) {
    for (const char* text : {"a", "b", "c"}) {
      if (!post(Note{text})) ++*refused;
    }
    return Msg(Note{"end"});
  });
}

TEST(DriverTest, StreamMessagesAreDeliveredOneByOneWhenAsked) {
  Recorder m;
  auto refused = std::make_shared<std::atomic<int>>(0);
  m.on_key["s"] = [refused] { return Sequence({Letters(refused), Println("after")}); };
  Driver d(m);
  d.Type("s");
  EXPECT_EQ(d.PendingCount(), 1u);
  // The argument limits how many messages are delivered. The first call hands over "a", and the
  // next one the remaining "b", "c" and "end".
  EXPECT_EQ(d.RunPending(1), 1);
  EXPECT_EQ(m.log.back(), "note a");
  EXPECT_TRUE(d.Printed().empty());
  EXPECT_EQ(d.RunPending(), 3);
  EXPECT_EQ(m.log, (std::vector<std::string>{"key s", "note a", "note b", "note c", "note end"}));
  EXPECT_EQ(d.Printed(), (std::vector<std::string>{"after"})) << "the last message ends the step";
  EXPECT_EQ(*refused, 0);
  EXPECT_EQ(d.RunPending(), 0);
}

// Outside the driver nobody receives the posts, so all three are refused, yet the function still
// runs to its end and its returned message can be sent as usual.
TEST(DriverTest, AStreamRunByHandHasItsPostsRefused) {
  Recorder m;
  auto refused = std::make_shared<std::atomic<int>>(0);
  m.on_key["s"] = [refused] { return Letters(refused); };
  Driver d(m);
  d.Type("s");
  auto cmds = d.TakePending();
  ASSERT_EQ(cmds.size(), 1u);
  d.Send(cmds[0]());
  EXPECT_EQ(*refused, 3);
  EXPECT_EQ(m.log.back(), "note end");
}

TEST(DriverTest, AStreamWaitingForRoomStopsWhenTheDriverGoes) {
  Recorder m;
  auto stopped = std::make_shared<std::promise<int>>();
  m.on_key["s"] = [stopped] {
    return Stream(
        [stopped](Post& post) {
          int accepted = 0;
          while (post(Note{"n"})) ++accepted;
          stopped->set_value(accepted);
          return Msg();
        },
        2);
  };
  auto ended = stopped->get_future();
  {
    // The inner scope destroys the driver while the stream is blocked in its fourth post. That
    // post then returns false, which ends the loop and fulfils the promise.
    Driver d(m);
    d.Type("s");
    EXPECT_EQ(d.RunPending(1), 1);
    EXPECT_EQ(ended.wait_for(50ms), std::future_status::timeout) << "waits for room";
  }
  ASSERT_EQ(ended.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(ended.get(), 3) << "one handled, then the bound of two";
}

// Null commands are left out before counting, so a list of nothing but nulls gives an empty
// command that tests false.
TEST(CommandsTest, EmptyCommandsCollapse) {
  EXPECT_FALSE(Batch({}));
  EXPECT_FALSE(Sequence({nullptr, nullptr}));
  Cmd only = Say("x");
  Cmd b = Batch({nullptr, only});
  ASSERT_TRUE(b);
  EXPECT_EQ(ImmediateMessage(b), nullptr) << "a batch of one is that command";
  Cmd quit = Quit();
  // The message of a built-in command can be read without running it, which tells it apart from a
  // background command such as Say.
  ASSERT_NE(ImmediateMessage(quit), nullptr);
  EXPECT_NE(std::any_cast<QuitMsg>(ImmediateMessage(quit)), nullptr);
}

}  // namespace
}  // namespace dovrel::runtime
