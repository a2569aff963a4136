// Going back to a saved conversation and starting a new one.
#include <gtest/gtest.h>

#include "client/fake_service.hpp"
#include "history/history.hpp"
#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

class SessionsTest : public ScreenTest {
 protected:
  /// A saved conversation `id` last updated `age` ago, listed after those saved before.
  void Saved(const std::string& id, std::chrono::minutes age, const std::vector<api::Message>& messages) {
    fake_.state().listed.push_back({.ID = id,
                                    .Title = dovrel::history::Title(messages),
                                    .Model = "old-model",
                                    .Cwd = "/elsewhere",
                                    .Updated = client::testing::In(-age),
                                    .Messages = messages});
  }
  history::Session& Stored(const std::string& id) { return fake_.state().saved[id]; }
};

TEST_F(SessionsTest, NothingSavedYet) {
  Submit("/sessions");
  EXPECT_EQ(m_->notice, "no saved conversations yet");
  EXPECT_FALSE(m_->menus.open.has_value());
}

TEST_F(SessionsTest, AListingFailureLeavesTheConversation) {
  fake_.state().list_error = Error("read /home/ada/.dovrel/sessions: not a directory");
  m_->chat.history = {{"user", "keep"}};
  Submit("/sessions");
  EXPECT_EQ(m_->notice, "✗ read /home/ada/.dovrel/sessions: not a directory");
  EXPECT_EQ(m_->chat.history.size(), 1u);
}

TEST_F(SessionsTest, PickerListsTheThirtyNewestWithTheCurrentOneMarked) {
  for (int i = 0; i < 40; ++i) {
    Saved(fmt::format("20261201-1200{:02}", i), std::chrono::minutes(5 + i), {{"user", fmt::format("question {}", i)}});
  }
  m_->chat.session_id = "20261201-120003";
  Submit("/sessions");
  ASSERT_TRUE(m_->menus.open.has_value());
  EXPECT_EQ(fake_.state().list_limits, std::vector<int>{30});
  EXPECT_EQ(m_->menus.open->title, "Resume a conversation");
  const auto& items = m_->menus.open->items;
  ASSERT_EQ(items.size(), 30u);
  EXPECT_EQ(items[0].Label, "question 0");
  EXPECT_EQ(items[0].Value, "20261201-120000");
  EXPECT_EQ(items[0].Desc, "1 msgs · old-model · 5m ago");
  EXPECT_EQ(items[29].Label, "question 29");
  EXPECT_EQ(m_->menus.open->cursor, 0u);
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].Badge, i == 3 ? "● current" : "") << i;
  EXPECT_EQ(items[3].BadgeStyle.foreground(), m_->s.Success.foreground());
}

TEST_F(SessionsTest, ResumingTakesTheMessagesAndReprintsTheLastAnswer) {
  Saved("20261201-090000", std::chrono::minutes(90),
        {{"user", "first"}, {"assistant", "an **old** answer\n\n"}, {"user", "again"}, {"assistant", "the *last* one"}});
  m_->session_tokens = 77;
  Submit("/sessions");
  Key("enter");
  EXPECT_FALSE(m_->menus.open.has_value());
  EXPECT_EQ(m_->chat.session_id, "20261201-090000");
  ASSERT_EQ(m_->chat.history.size(), 4u);
  EXPECT_EQ(m_->notice, "✓ resumed \"first\" · 4 messages");
  ASSERT_EQ(d_->Printed().size(), 1u);
  EXPECT_EQ(d_->Printed()[0], "── last answer ──\n  the last one");
  // Only the conversation changes: model, folder and counters stay.
  EXPECT_EQ(m_->chat.model_name, "demo-chat");
  EXPECT_EQ(m_->opt.Cwd, kCwd);
  EXPECT_EQ(m_->session_tokens, 77);

  // The next answer is saved into the resumed conversation's own file.
  fake_.Answer({"new answer"});
  Submit("go on");
  RunTurn();
  const history::Session& saved = Stored("20261201-090000");
  EXPECT_EQ(saved.Messages.size(), 6u);
  EXPECT_EQ(saved.Model, "demo-chat");
  EXPECT_EQ(saved.Cwd, kCwd);
}

TEST_F(SessionsTest, ResumingWithoutAnswersPrintsNothing) {
  Saved("20261201-090000", std::chrono::minutes(1), {{"user", "unanswered"}});
  Submit("/sessions");
  Key("enter");
  EXPECT_EQ(m_->notice, "✓ resumed \"unanswered\" · 1 messages");
  EXPECT_TRUE(d_->Printed().empty());
}

TEST_F(SessionsTest, NewStartsAFreshConversationAndLeavesTheOldFile) {
  fake_.Answer({"answer"});
  Submit("hello");
  RunTurn();
  const std::string oldID = m_->chat.session_id;
  ASSERT_EQ(Stored(oldID).Messages.size(), 2u);
  const size_t writes = fake_.state().writes.size();
  m_->session_tokens = 12;

  struct {
    int width;
    int rule;
    const char* line;
  } cases[] = {{50, 46, "/new"}, {200, 60, "/clear"}, {12, 10, "/new now"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    d_->Resize(c.width, 24);
    const size_t printed = d_->Printed().size();
    const std::string before = m_->chat.session_id;
    Submit(c.line);
    EXPECT_TRUE(m_->chat.history.empty());
    EXPECT_NE(m_->chat.session_id, before);
    EXPECT_EQ(m_->session_tokens, 0);
    EXPECT_EQ(m_->notice, "✓ new conversation");
    ASSERT_EQ(d_->Printed().size(), printed + 1);
    std::string rule;
    for (int i = 0; i < c.rule; ++i) rule += "─";
    EXPECT_EQ(d_->Printed().back(), "\n" + rule);
  }
  EXPECT_EQ(fake_.state().writes.size(), writes) << "the old conversation is not written again";
  EXPECT_EQ(Stored(oldID).Messages.size(), 2u);
  EXPECT_EQ(m_->chat.model_name, "demo-chat");
}

}  // namespace
}  // namespace dovrel::repl::testing
