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

TEST(MailboxTest, WakesTheLoopOnlyWhenMailArrivesInAnEmptyBox) {
  int wakes = 0;
  Mailbox box([&wakes] { ++wakes; });
  auto flow = std::make_shared<Flow>(Flow{10, 0});
  ASSERT_TRUE(box.Post(Note{"a"}, flow));
  ASSERT_TRUE(box.Post(Note{"b"}, flow));
  box.Post(Envelope{.msg = Note{"c"}, .seq = nullptr, .failure = nullptr, .flow = nullptr, .last = false});
  EXPECT_EQ(wakes, 1) << "the loop has mail to take: it is awake already";
  auto mail = box.Take();
  ASSERT_EQ(mail.size(), 3u);
  EXPECT_EQ(Text(mail[0]) + Text(mail[1]) + Text(mail[2]), "abc");
  ASSERT_TRUE(box.Post(Note{"d"}, flow));
  EXPECT_EQ(wakes, 2);
}

// Taking mail is not handling it: room comes back only once the loop has
// handled a message, so a slow screen holds a fast stream back.
TEST(MailboxTest, ABoundHoldsTheProducerUntilTheLoopHandledAMessage) {
  Mailbox box([] {});
  auto flow = std::make_shared<Flow>(Flow{128, 0});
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
  auto full = std::make_shared<Flow>(Flow{1, 0});
  ASSERT_TRUE(box.Post(Note{"queued"}, full));
  auto producer = std::async(std::launch::async, [&] { return box.Post(Note{"waits"}, full); });
  Mailbox empty([] {});
  auto consumer = std::async(std::launch::async, [&] { return empty.TakeWaiting().size(); });
  std::this_thread::sleep_for(20ms);
  box.Close();
  empty.Close();
  EXPECT_FALSE(producer.get());
  EXPECT_EQ(consumer.get(), 0u);
  EXPECT_FALSE(box.Post(Note{"late"}, std::make_shared<Flow>(Flow{4, 0})));
  box.Post(Envelope{.msg = Note{"late"}, .seq = nullptr, .failure = nullptr, .flow = nullptr, .last = false});
  EXPECT_TRUE(box.Take().empty()) << "what was queued is dropped, late mail too";
}

}  // namespace
}  // namespace dovrel::runtime
