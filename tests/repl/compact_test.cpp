// Compaction: the summary request, the replacement conversation, failures,
// and a summary that arrives after the conversation changed.
#include <gtest/gtest.h>

#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

// Compared word for word with what is sent, so any change to the wording of the request must be
// made here as well.
constexpr std::string_view kInstruction =
    "Summarize our conversation so far in under 200 words. Keep decisions, file names, code snippets that matter "
    "and open questions. Write it as notes for yourself.";

class CompactTest : public ScreenTest {
 protected:
  // Builds m0, m1 and so on, with requests at even places. Four messages therefore end with the
  // answer m3. The old history goes first, so a loop can call it again for each case.
  void Converse(int n) {
    m_->chat.history.clear();
    for (int i = 0; i < n; ++i) m_->chat.history.push_back({i % 2 == 0 ? "user" : "assistant", fmt::format("m{}", i)});
  }
  const std::vector<history::Session>& Writes() { return fake_.SharedState().writes; }
};

// Three is the largest count refused and four, in the next test, the smallest accepted. The
// refusal queues no work, so the model is not asked.
TEST_F(CompactTest, ThreeMessagesAreAlreadyShort) {
  Converse(3);
  Submit("/compact");
  EXPECT_EQ(m_->notice, "conversation is already short");
  EXPECT_FALSE(m_->compaction.running);
  EXPECT_EQ(d_->PendingCount(), 0u);
}

TEST_F(CompactTest, FourMessagesBecomeTheNotesPair) {
  client::ChatResult end;
  // The usage is not zero on purpose: the credit and token checks below could not show that it is
  // ignored otherwise.
  end.usage = {100, 50, 7, 40, 100};
  // The second field is reasoning text. "thinking" must not turn up in the notes, which are the
  // first fields joined: "- uses " and "cmake\n".
  fake_.AnswerDeltas({{"- uses ", ""}, {"cmake\n", "thinking"}}, end);
  Converse(4);
  Submit("/compact");
  // Read before the queued work runs: the flag and the notice are set at once, while the summary
  // is still to come.
  EXPECT_TRUE(m_->compaction.running);
  EXPECT_EQ(m_->notice, "compacting conversation…");
  d_->RunPending();

  EXPECT_FALSE(m_->compaction.running);
  EXPECT_EQ(m_->notice, "✓ compacted 4 messages into a summary");
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[0].role, "user");
  EXPECT_EQ(m_->chat.history[0].content, "Notes from our earlier conversation:\n\n- uses cmake\n");
  EXPECT_EQ(m_->chat.history[1].role, "assistant");
  EXPECT_EQ(m_->chat.history[1].content, "Got it, I'll continue from these notes.");
  // The summary's cost is not counted, and nothing is printed.
  EXPECT_EQ(m_->account.usage.credits_used, 10);
  EXPECT_EQ(m_->account.session_tokens, 0);
  EXPECT_TRUE(d_->Printed().empty());

  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(fake_.Aliases(), std::vector<std::string>{"demo-chat"});
  const auto& sent = requests[0];
  // The four messages as they stand plus the instruction as a last user message.
  ASSERT_EQ(sent.size(), 5u);  // no system prompt
  EXPECT_EQ(sent[0].content, "m0");
  EXPECT_EQ(sent[4].role, "user");
  EXPECT_EQ(sent[4].content, kInstruction);

  // The pair is saved once and under the same id, so it replaces the stored conversation and does
  // not start a second one.
  ASSERT_EQ(Writes().size(), 1u);
  EXPECT_EQ(Writes()[0].id, m_->chat.session_id);
  ASSERT_EQ(Writes()[0].messages.size(), 2u);
  EXPECT_EQ(Writes()[0].messages[0].content, m_->chat.history[0].content);
  EXPECT_EQ(Writes()[0].messages[1].content, m_->chat.history[1].content);
}

TEST_F(CompactTest, TheNextTurnSendsTheNotesAndTheNewRequest) {
  fake_.Answer({"summary"});
  Converse(6);
  Submit("/compact");
  d_->RunPending();
  Submit("next question");
  d_->RunPending();
  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const auto& sent = requests[1];
  // System prompt, the two notes messages and the new request. None of the six old messages is
  // sent again.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].role, "system");
  EXPECT_EQ(sent[1].content, "Notes from our earlier conversation:\n\nsummary");
  EXPECT_EQ(sent[2].content, "Got it, I'll continue from these notes.");
  EXPECT_EQ(sent[3].content, "next question");
}

TEST_F(CompactTest, EmptyOrFailedSummariesChangeNothing) {
  // A summary of white space counts as none. A stream that fails after some text is a failure too:
  // its half summary is thrown away, and the error is added to the notice.
  struct {
    const char* name;
    std::vector<std::string> pieces;
    std::optional<Error> err;
    std::string notice;
  } cases[] = {
      {"blank", {" \n\t "}, std::nullopt, "✗ compact failed"},
      {"empty", {}, std::nullopt, "✗ compact failed"},
      {"failed", {"half a sum"}, Error("busy"), "✗ compact failed: busy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client::ChatResult end;
    end.err = c.err;
    fake_.Answer(c.pieces, end);
    Converse(4);
    Submit("/compact");
    d_->RunPending();
    // The flag must fall on failure as well, or every later submission would go on waiting.
    EXPECT_FALSE(m_->compaction.running);
    EXPECT_EQ(m_->notice, c.notice);
    EXPECT_EQ(m_->chat.history.size(), 4u);
    EXPECT_EQ(m_->chat.history[3].content, "m3");
  }
  EXPECT_TRUE(Writes().empty());
}

TEST_F(CompactTest, SubmissionsWaitForTheSummary) {
  fake_.Answer({"summary"});
  Converse(4);
  Submit("/compact");
  // Takes the queued job without running it, which keeps the compaction open for as long as the
  // test needs.
  auto held = d_->TakePending();
  ASSERT_EQ(held.size(), 1u);
  Submit("typed meanwhile");
  // The text is neither sent nor lost: it stays in the input, ready to be submitted later.
  EXPECT_EQ(m_->input.Value(), "typed meanwhile");
  EXPECT_FALSE(m_->turn.streaming);
  // A second compaction does not start while the first runs.
  EXPECT_FALSE(m_->Command("/compact"));
  // Calling the job produces the summary's message, and Send delivers it to the screen as the loop
  // would.
  d_->Send(held[0]());
  EXPECT_FALSE(m_->compaction.running);
  EXPECT_EQ(m_->chat.history.size(), 2u);
}

TEST_F(CompactTest, ASummaryForAConversationLeftBehindIsDropped) {
  fake_.Answer({"notes of the first"});
  Converse(4);
  const std::string first_id = m_->chat.session_id;
  Submit("/compact");
  auto held = d_->TakePending();
  ASSERT_EQ(held.size(), 1u);

  m_->Command("/menu");  // the menu stays usable: start a new conversation
  Key("down");
  Key("enter");
  // Makes sure the menu keys really began a new conversation, because the rest proves nothing if
  // the id is the same.
  ASSERT_NE(m_->chat.session_id, first_id);
  // Two messages, as many as a compaction leaves, so the content has to be checked along with the
  // count.
  m_->chat.history = {{"user", "fresh"}, {"assistant", "reply"}};

  // The late summary still ends the compaction, but it touches neither the new conversation nor
  // the store.
  d_->Send(held[0]());
  EXPECT_FALSE(m_->compaction.running);
  EXPECT_EQ(m_->notice, "summary dropped · the conversation changed meanwhile");
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[0].content, "fresh");
  EXPECT_TRUE(Writes().empty());
}

}  // namespace
}  // namespace dovrel::repl::testing
