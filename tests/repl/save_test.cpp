// Saving the conversation when the folder cannot be written: the failure is
// told once, the answers stay in memory and go out with the next save, and
// what is still unsaved at the end of the run is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

class SaveTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    Serve(Piece("answer") + std::string(kDone));
  }
  std::string Folder() const { return home() + "/.dovrel/sessions"; }
  // A regular file where the folder should be: creating the folder fails
  // with "not a directory" for every user, root included.
  void Block() { write(Folder(), "in the way"); }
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
  EXPECT_EQ(m_->notice, "✗ conversation not saved: mkdir " + Folder() +
                            ": not a directory  ·  kept in memory, saved again after the next answer");
  Turn("two");
  EXPECT_EQ(m_->notice, "") << "not repeated after every answer";
  EXPECT_EQ(m_->history.size(), 4u);

  Unblock();
  Turn("three");
  EXPECT_EQ(m_->notice, "✓ conversation saved");
  EXPECT_EQ(SavedMessages(m_->session_id), 6u) << "every answer, also those whose save failed";
  EXPECT_EQ(m_->SaveAtExit(), std::nullopt);
  Turn("four");
  EXPECT_EQ(m_->notice, "") << "a save that works says nothing";
  EXPECT_EQ(SavedMessages(m_->session_id), 8u);
}

TEST_F(SaveTest, AnswersStillUnsavedAtTheEndAreNamedAndWrittenWhenPossible) {
  Block();
  Turn("one");
  Turn("two");
  const std::string first = m_->session_id;
  Turn("/new");  // leaving it does not drop it
  Turn("three");

  const auto lost = m_->SaveAtExit();
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->Message(), "conversation not saved (3 answers lost): mkdir " + Folder() + ": not a directory");

  Unblock();
  EXPECT_EQ(m_->SaveAtExit(), std::nullopt);
  EXPECT_EQ(SavedMessages(first), 4u);
  EXPECT_EQ(SavedMessages(m_->session_id), 2u);
  EXPECT_EQ(m_->SaveAtExit(), std::nullopt) << "nothing left to write";
}

TEST_F(SaveTest, NothingUnsavedNothingToSay) {
  EXPECT_EQ(m_->SaveAtExit(), std::nullopt) << "no answer yet";
  Turn("one");
  EXPECT_EQ(m_->SaveAtExit(), std::nullopt) << "the answer is written already";
  EXPECT_TRUE(m_->unsaved.empty());
}

TEST_F(SaveTest, OneAnswerLostIsSaidInTheSingular) {
  Block();
  Turn("one");
  const auto lost = m_->SaveAtExit();
  ASSERT_TRUE(lost.has_value());
  EXPECT_TRUE(lost->Message().starts_with("conversation not saved (1 answer lost): ")) << lost->Message();
}

}  // namespace
}  // namespace dovrel::repl::testing
