// The mailbox between background work and the loop: one wake-up per batch
// of mail, a Stream's bound counted until the loop has handled a message,
// and closing lets every waiting side go.
#include "runtime/mailbox.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "runtime/recorder.hpp"

namespace dovrel::runtime {
namespace {

using namespace std::chrono_literals;
using testing::Note;

std::string Text(const Envelope& e) { return std::any_cast<Note>(e.msg).text; }

Envelope Command(std::string text) {
  return Envelope{.msg = Note{std::move(text)}, .seq = nullptr, .failure = nullptr, .flow = nullptr, .last = false};
}

// The loop says how long it sleeps: mail wakes it only when due before
// that, and once per sleep; a loop at work takes its mail before sleeping.
TEST(MailboxTest, WakesASleepingLoopOnceWhenMailIsDueBeforeItWakes) {
  int wakes = 0;
  Mailbox box([&wakes] { ++wakes; });
  box.Post(Command("a"));
  EXPECT_EQ(wakes, 0) << "the loop is at work";
  EXPECT_EQ(box.Sleep(std::nullopt), 0ms) << "mail is due: no sleep";
  ASSERT_EQ(box.Take().size(), 1u);

  EXPECT_EQ(box.Sleep(std::nullopt), std::nullopt);
  box.Post(Command("b"));
  box.Post(Command("c"));
  EXPECT_EQ(wakes, 1) << "one wake-up for the sleep, not one per message";
  box.Awake();
  auto mail = box.Take();
  ASSERT_EQ(mail.size(), 2u);
  EXPECT_EQ(Text(mail[0]) + Text(mail[1]), "bc");

  // A stream's piece may wait its latency for a loop that wakes sooner.
  auto flow = std::make_shared<Flow>(Flow{.bound = 2, .latency = 60s});
  ASSERT_EQ(box.Sleep(10ms), 10ms);
  ASSERT_TRUE(box.Post(Note{"piece"}, flow));
  EXPECT_EQ(wakes, 1) << "the loop comes by itself first";
  box.Awake();
  const auto slept = box.Sleep(std::nullopt);
  ASSERT_TRUE(slept.has_value()) << "the waiting piece sets a deadline";
  EXPECT_GT(*slept, 0ms);
  EXPECT_LE(*slept, 60s);
  ASSERT_TRUE(box.Post(Note{"fills the bound"}, flow));
  EXPECT_EQ(wakes, 2) << "a full flow cannot wait: its producer would stop";
}

// Taking mail is not handling it: room comes back only once the loop has
// handled a message, so a slow screen holds a fast stream back.
TEST(MailboxTest, ABoundHoldsTheProducerUntilTheLoopHandledAMessage) {
  Mailbox box([] {});
  auto flow = std::make_shared<Flow>(Flow{.bound = 128});
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(box.Post(Note{std::to_string(i)}, flow));
  std::atomic<bool> posted = false;
  auto producer = std::async(std::launch::async, [&] {
    const bool ok = box.Post(Note{"128"}, flow);
    posted = true;
    return ok;
  });
  auto mail = box.Take();
  ASSERT_EQ(mail.size(), 128u);
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(posted) << "the 129th message waits for room";
  box.Handled(mail.front());
  EXPECT_TRUE(producer.get());
  auto rest = box.Take();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(Text(rest[0]), "128");
  // A stream's last message never waits and takes no room.
  box.Post(Envelope{.msg = Note{"last"}, .seq = nullptr, .failure = nullptr, .flow = flow, .last = true});
  box.Handled(box.Take().at(0));
  EXPECT_EQ(flow->in_flight, 128u);
}

TEST(MailboxTest, ClosingRefusesMailAndLetsEveryWaiterGo) {
  Mailbox box([] {});
  auto full = std::make_shared<Flow>(Flow{.bound = 1});
  ASSERT_TRUE(box.Post(Note{"queued"}, full));
  auto producer = std::async(std::launch::async, [&] { return box.Post(Note{"waits"}, full); });
  Mailbox empty([] {});
  auto consumer = std::async(std::launch::async, [&] { return empty.TakeWaiting().size(); });
  std::this_thread::sleep_for(20ms);
  box.Close();
  empty.Close();
  EXPECT_FALSE(producer.get());
  EXPECT_EQ(consumer.get(), 0u);
  EXPECT_FALSE(box.Post(Note{"late"}, std::make_shared<Flow>(Flow{.bound = 4})));
  box.Post(Envelope{.msg = Note{"late"}, .seq = nullptr, .failure = nullptr, .flow = nullptr, .last = false});
  EXPECT_TRUE(box.Take().empty()) << "what was queued is dropped, late mail too";
}

}  // namespace
}  // namespace dovrel::runtime
