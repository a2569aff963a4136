// Saving the conversation off the update loop: with the real store when the
// folder cannot be written (the failure told once, the answers kept in
// memory and written with the next save, what is still unsaved at the end of
// the run named), and with a fake store whose writes the test holds and lets
// go in any order (one save at a time, the newest state written last, the
// exit's own write never overwritten by a save that finishes later). The
// answers come from the fake chat stream either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "history/history.hpp"
#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

class SaveTest : public HomeScreenTest {
 protected:
  void SetUp() override {
    HomeScreenTest::SetUp();
    fake_.Answer({"answer"});
    // The real store, with the ids it takes.
    opt_.services.store.save = [](history::Session& session) { return history::Save(session); };
    opt_.services.store.new_id = [] { return history::NewID(); };
    Restart();
  }
  std::string Folder() const { return Home() + "/.dovrel/sessions"; }
  // A regular file where the folder should be: creating the folder fails
  // with "not a directory" for every user, root included.
  void Block() { Write(Folder(), "in the way"); }
  void Unblock() { std::filesystem::remove(Folder()); }
  void Turn(const std::string& text) {
    Submit(text);
    RunTurn();
  }
  size_t SavedMessages(const std::string& id) const {
    std::ifstream in(Folder() + "/" + id + ".json");
    std::stringstream ss;
    ss << in.rdbuf();
    return nlohmann::json::parse(ss.str())["messages"].size();
  }
};

TEST_F(SaveTest, TheFirstFailureIsToldOnceAndTheNextSaveWritesEverything) {
  Block();
  Turn("one");
  // The reason first: a notice cut at 80 columns still says why.
  EXPECT_EQ(m_->notice, "✗ conversation not saved: not a directory (mkdir " + Folder() +
                            ")  ·  kept in memory, saved again after the next answer");
  Turn("two");
  EXPECT_EQ(m_->notice, "") << "not repeated after every answer";
  EXPECT_EQ(m_->chat.history.size(), 4u);

  Unblock();
  Turn("three");
  EXPECT_EQ(m_->notice, "✓ conversation saved");
  EXPECT_EQ(SavedMessages(m_->chat.session_id), 6u) << "every answer, also those whose save failed";
  EXPECT_EQ(m_->SaveAtExit(), std::nullopt);
  Turn("four");
  EXPECT_EQ(m_->notice, "") << "a save that works says nothing";
  EXPECT_EQ(SavedMessages(m_->chat.session_id), 8u);
}

TEST_F(SaveTest, AnswersStillUnsavedAtTheEndAreNamedAndWrittenWhenPossible) {
  Block();
  Turn("one");
  Turn("two");
  const std::string first = m_->chat.session_id;
  Turn("/new");  // leaving it does not drop it
  Turn("three");

  const auto lost = m_->SaveAtExit();
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->Message(), "conversation not saved (3 answers lost): mkdir " + Folder() + ": not a directory");

  Unblock();
  EXPECT_EQ(m_->SaveAtExit(), std::nullopt);
  EXPECT_EQ(SavedMessages(first), 4u);
  EXPECT_EQ(SavedMessages(m_->chat.session_id), 2u);
  EXPECT_EQ(m_->SaveAtExit(), std::nullopt) << "nothing left to write";
}

TEST_F(SaveTest, NothingUnsavedNothingToSay) {
  EXPECT_EQ(m_->SaveAtExit(), std::nullopt) << "no answer yet";
  Turn("one");
  EXPECT_EQ(m_->SaveAtExit(), std::nullopt) << "the answer is written already";
  EXPECT_TRUE(m_->saves.unsaved.empty());
}

TEST_F(SaveTest, OneAnswerLostIsSaidInTheSingular) {
  Block();
  Turn("one");
  const auto lost = m_->SaveAtExit();
  ASSERT_TRUE(lost.has_value());
  EXPECT_TRUE(lost->Message().starts_with("conversation not saved (1 answer lost): ")) << lost->Message();
}

class SaveQueueTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    fake_.Answer({"answer"});
  }
  FakeServices::State& Store() { return fake_.SharedState(); }
  void Turn(const std::string& text) {
    Submit(text);
    RunTurn();
  }
  /// Submits `text` and delivers the whole answer, but holds back the
  /// commands it left (the save among them) for the test to run.
  std::vector<runtime::Cmd> TurnHoldingSave(const std::string& text) {
    Submit(text);
    while (m_->turn.streaming) d_->RunPending(1);
    return d_->TakePending();
  }
  /// Runs `held` in the order given, delivering each message, then whatever they started.
  void Release(std::vector<runtime::Cmd> held) {
    for (runtime::Cmd& cmd : held) d_->Send(cmd());
    d_->RunPending();
  }
  /// How many messages each write of conversation `id` held, in order.
  std::vector<size_t> Writes(const std::string& id) {
    std::vector<size_t> out;
    for (const history::Session& written : Store().writes) {
      if (written.id == id) out.push_back(written.messages.size());
    }
    return out;
  }
  void Converse(int n) {
    m_->chat.history.clear();
    for (int i = 0; i < n; ++i) m_->chat.history.push_back({i % 2 == 0 ? "user" : "assistant", fmt::format("m{}", i)});
  }

  static constexpr std::string_view kNotSaved =
      "✗ conversation not saved: disk full  ·  kept in memory, saved again after the next answer";
};

TEST_F(SaveQueueTest, AFailedSaveKeepsTheQueueUntilOneGetsThrough) {
  Store().save_error = Error("disk full");
  Turn("one");
  EXPECT_EQ(m_->notice, kNotSaved);
  Turn("two");
  EXPECT_EQ(m_->notice, "") << "told once";
  ASSERT_EQ(m_->saves.unsaved.size(), 1u);
  EXPECT_EQ(m_->saves.unsaved[0].turns, 2);
  EXPECT_EQ(m_->saves.unsaved[0].session->messages.size(), 4u);

  const std::string first = m_->chat.session_id;
  Turn("/new");
  Turn("three");
  ASSERT_EQ(m_->saves.unsaved.size(), 2u) << "a conversation left behind stays queued";
  EXPECT_TRUE(Store().writes.empty());

  Store().save_error.reset();
  Turn("four");
  EXPECT_EQ(m_->notice, "✓ conversation saved");
  EXPECT_TRUE(m_->saves.unsaved.empty());
  EXPECT_EQ(Writes(first), std::vector<size_t>{4});
  EXPECT_EQ(Writes(m_->chat.session_id), std::vector<size_t>{4});
  EXPECT_FALSE(m_->saves.saving);
  Turn("five");
  EXPECT_EQ(m_->notice, "") << "a save that works says nothing";
  EXPECT_EQ(Writes(m_->chat.session_id), (std::vector<size_t>{4, 6}));
}

// Two quick answers: the second is asked for while the first one's save
// still runs. Whatever order the commands finish in, the newest state is
// the last one written.
TEST_F(SaveQueueTest, TwoAnswersWhileASaveRunsEndWithTheNewestWrittenLast) {
  std::vector<runtime::Cmd> first = TurnHoldingSave("one");
  ASSERT_FALSE(first.empty());
  std::vector<runtime::Cmd> second = TurnHoldingSave("two");
  Release(std::move(second));  // the worst order: what was asked last finishes first
  Release(std::move(first));

  const std::vector<size_t> writes = Writes(m_->chat.session_id);
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), 4u) << "an older state written over the newer one";
  EXPECT_EQ(Store().saved[m_->chat.session_id].messages.size(), 4u);
  EXPECT_TRUE(m_->saves.unsaved.empty());
  EXPECT_FALSE(m_->saves.saving);
  EXPECT_EQ(m_->SaveAtExit(), std::nullopt);
  EXPECT_EQ(Writes(m_->chat.session_id).size(), writes.size()) << "nothing left for the end of the run";
}

TEST_F(SaveQueueTest, TheEndOfTheRunWritesTheNewestAndALateSaveWritesNothingAfterIt) {
  std::vector<runtime::Cmd> held = TurnHoldingSave("one");
  std::vector<runtime::Cmd> more = TurnHoldingSave("two");
  const std::string id = m_->chat.session_id;

  EXPECT_EQ(m_->SaveAtExit(), std::nullopt);
  EXPECT_EQ(Writes(id), std::vector<size_t>{4});
  Release(std::move(held));  // the background save finishes after the exit's
  Release(std::move(more));
  EXPECT_EQ(Writes(id), std::vector<size_t>{4}) << "the exit's write was overwritten";
  EXPECT_EQ(Store().saved[id].messages.size(), 4u);
  EXPECT_EQ(m_->notice, "");
}

TEST_F(SaveQueueTest, AConversationMovedToAnotherIDIsFollowedThere) {
  const std::string fresh = m_->chat.session_id;
  Store().moves[fresh] = "moved";
  std::vector<runtime::Cmd> held = TurnHoldingSave("one");
  TurnHoldingSave("two");  // queued under the old id while the first save runs

  // The first save gets through, the one after it fails: the queued state
  // must be under the id the conversation now has.
  ASSERT_EQ(held.size(), 1u);
  runtime::Msg saved = held[0]();
  Store().save_error = Error("disk full");
  d_->Send(std::move(saved));
  d_->RunPending();
  EXPECT_EQ(m_->chat.session_id, "moved");
  EXPECT_EQ(m_->notice, kNotSaved);
  ASSERT_EQ(m_->saves.unsaved.size(), 1u);
  EXPECT_EQ(m_->saves.unsaved[0].id, "moved");
  EXPECT_EQ(m_->saves.unsaved[0].turns, 1) << "the first answer is written";

  Turn("three");
  ASSERT_EQ(m_->saves.unsaved.size(), 1u) << "one conversation queued twice";
  EXPECT_EQ(m_->saves.unsaved[0].turns, 2);
  Store().save_error.reset();
  Turn("four");
  EXPECT_TRUE(m_->saves.unsaved.empty());
  EXPECT_EQ(Writes("moved"), (std::vector<size_t>{2, 8}));
  EXPECT_TRUE(Writes(fresh).empty());
}

// The compaction's notice tells how the save of its summary went, also
// when an earlier save was failing; it waits for that save, not for one
// that was already running.
TEST_F(SaveQueueTest, ACompactionIsToldOnceItsSummaryIsWritten) {
  const std::string compacted = "✓ compacted 4 messages into a summary";
  struct {
    const char* name;
    bool was_failing;
    bool fails;
    std::string notice;
  } cases[] = {
      {"saving works", false, false, compacted},
      {"saving works again", true, false, compacted},
      {"saving fails", false, true, std::string(kNotSaved)},
      {"saving still fails", true, true, std::string(kNotSaved)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Converse(4);
    if (c.was_failing) m_->saves.save_error = Error("earlier");
    if (c.fails) Store().save_error = Error("disk full");
    Submit("/compact");
    d_->RunPending();
    EXPECT_EQ(m_->notice, c.notice);
    EXPECT_EQ(m_->saves.unsaved.empty(), !c.fails);
    Store().save_error.reset();
  }
}

TEST_F(SaveQueueTest, ACompactionDuringARunningSaveWaitsForItsOwn) {
  Turn("one");
  std::vector<runtime::Cmd> held = TurnHoldingSave("two");
  fake_.Answer({"notes"});
  Submit("/compact");
  d_->RunPending();
  EXPECT_FALSE(m_->compaction.running);
  EXPECT_EQ(m_->notice, "compacting conversation…") << "its summary is not written yet";

  ASSERT_EQ(held.size(), 1u);
  d_->Send(held[0]());
  EXPECT_EQ(m_->notice, "compacting conversation…") << "the save that ended holds the answers, not the summary";
  d_->RunPending();
  EXPECT_EQ(m_->notice, "✓ compacted 4 messages into a summary");
  EXPECT_EQ(Writes(m_->chat.session_id), (std::vector<size_t>{2, 4, 2}));
}

}  // namespace
}  // namespace dovrel::repl::testing
