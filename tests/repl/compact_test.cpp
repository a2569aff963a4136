// Compaction: the summary request, the replacement conversation, failures,
// and a summary that arrives after the conversation changed.
#include <gtest/gtest.h>

#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

constexpr std::string_view kInstruction =
    "Summarize our conversation so far in under 200 words. Keep decisions, file names, code snippets that matter "
    "and open questions. Write it as notes for yourself.";

class CompactTest : public ChatTest {
 protected:
  void Converse(int n) {
    m_->history.clear();
    for (int i = 0; i < n; ++i) m_->history.push_back({i % 2 == 0 ? "user" : "assistant", fmt::format("m{}", i)});
  }
  std::string SavedFile() const { return home() + "/.dovrel/sessions/" + m_->session_id + ".json"; }
};

TEST_F(CompactTest, ThreeMessagesAreAlreadyShort) {
  Converse(3);
  Submit("/compact");
  EXPECT_EQ(m_->notice, "conversation is already short");
  EXPECT_FALSE(m_->compacting);
  EXPECT_EQ(d_->PendingCount(), 0u);
}

TEST_F(CompactTest, FourMessagesBecomeTheNotesPair) {
  Serve(Piece("- uses ") + Piece("cmake\n", "thinking") + UsageLine({100, 50, 7, 40, 100}) + std::string(kDone));
  Converse(4);
  Submit("/compact");
  EXPECT_TRUE(m_->compacting);
  EXPECT_EQ(m_->notice, "compacting conversation…");
  d_->RunPending();

  EXPECT_FALSE(m_->compacting);
  EXPECT_EQ(m_->notice, "✓ compacted 4 messages into a summary");
  ASSERT_EQ(m_->history.size(), 2u);
  EXPECT_EQ(m_->history[0].Role, "user");
  EXPECT_EQ(m_->history[0].Content, "Notes from our earlier conversation:\n\n- uses cmake\n");
  EXPECT_EQ(m_->history[1].Role, "assistant");
  EXPECT_EQ(m_->history[1].Content, "Got it, I'll continue from these notes.");
  // The summary's cost is not counted, and nothing is printed.
  EXPECT_EQ(m_->usage.CreditsUsed, 10);
  EXPECT_EQ(m_->session_tokens, 0);
  EXPECT_TRUE(d_->Printed().empty());

  const auto requests = ChatRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["model"], "demo-chat");
  const auto& sent = requests[0]["messages"];
  ASSERT_EQ(sent.size(), 5u);  // no system prompt
  EXPECT_EQ(sent[0]["content"], "m0");
  EXPECT_EQ(sent[4]["role"], "user");
  EXPECT_EQ(sent[4]["content"], kInstruction);

  const auto saved = nlohmann::json::parse(read(SavedFile()));
  ASSERT_EQ(saved["messages"].size(), 2u);
  EXPECT_TRUE(saved["title"].get<std::string>().starts_with("Notes from our earlier conversation:")) << saved["title"];
}

TEST_F(CompactTest, TheNextTurnSendsTheNotesAndTheNewRequest) {
  Serve(Piece("summary") + std::string(kDone));
  Converse(6);
  Submit("/compact");
  d_->RunPending();
  Submit("next question");
  d_->RunPending();
  const auto requests = ChatRequests();
  ASSERT_EQ(requests.size(), 2u);
  const auto& sent = requests[1]["messages"];
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0]["role"], "system");
  EXPECT_EQ(sent[1]["content"], "Notes from our earlier conversation:\n\nsummary");
  EXPECT_EQ(sent[2]["content"], "Got it, I'll continue from these notes.");
  EXPECT_EQ(sent[3]["content"], "next question");
}

TEST_F(CompactTest, EmptyOrFailedSummariesChangeNothing) {
  struct {
    std::string body;
    int status;
    std::string notice;
  } cases[] = {
      {Piece(" \n\t ") + std::string(kDone), 200, "✗ compact failed"},
      {std::string(kDone), 200, "✗ compact failed"},
      {ErrorBody("overloaded", "busy"), 503, "✗ compact failed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Serve(c.body, c.status);
    Converse(4);
    Submit("/compact");
    d_->RunPending();
    EXPECT_FALSE(m_->compacting);
    EXPECT_TRUE(m_->notice.starts_with(c.notice)) << m_->notice;
    if (c.status == 200) {
      EXPECT_EQ(m_->notice, c.notice);
    }
    EXPECT_EQ(m_->history.size(), 4u);
    EXPECT_EQ(m_->history[3].Content, "m3");
  }
  EXPECT_TRUE(SavedFiles().empty());
}

TEST_F(CompactTest, SubmissionsWaitForTheSummary) {
  Serve(Piece("summary") + std::string(kDone));
  Converse(4);
  Submit("/compact");
  auto held = d_->TakePending();
  ASSERT_EQ(held.size(), 1u);
  Submit("typed meanwhile");
  EXPECT_EQ(m_->input.Value(), "typed meanwhile");
  EXPECT_FALSE(m_->streaming);
  // A second compaction does not start while the first runs.
  EXPECT_FALSE(m_->CmdCompact(""));
  d_->Send(held[0]());
  EXPECT_FALSE(m_->compacting);
  EXPECT_EQ(m_->history.size(), 2u);
}

TEST_F(CompactTest, ASummaryForAConversationLeftBehindIsDropped) {
  Serve(Piece("notes of the first") + std::string(kDone));
  Converse(4);
  const std::string firstID = m_->session_id;
  Submit("/compact");
  auto held = d_->TakePending();
  ASSERT_EQ(held.size(), 1u);

  m_->CmdMenu("");  // the menu stays usable: start a new conversation
  Key("down");
  Key("enter");
  ASSERT_NE(m_->session_id, firstID);
  m_->history = {{"user", "fresh"}, {"assistant", "reply"}};

  d_->Send(held[0]());
  EXPECT_FALSE(m_->compacting);
  EXPECT_EQ(m_->notice, "summary dropped · the conversation changed meanwhile");
  ASSERT_EQ(m_->history.size(), 2u);
  EXPECT_EQ(m_->history[0].Content, "fresh");
  EXPECT_TRUE(SavedFiles().empty());
}

}  // namespace
}  // namespace dovrel::repl::testing
