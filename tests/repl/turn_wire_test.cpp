// A turn over the wire: the real services against the loopback service, for
// what only the wire shows (the request as the service receives it, the
// usage line, the file in the sessions folder, the request stopped when the
// screen goes). The rest of a turn is in turn_test.cpp, on the fakes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "prompt/system_prompt.hpp"
#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

using TurnWireTest = ChatTest;

nlohmann::json ReadJSON(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::json::parse(ss.str());
}

TEST_F(TurnWireTest, AnsweredTurnPrintsRecordsSavesAndCounts) {
  Serve(Piece("Hello ") + Piece("**world**") + UsageLine({10, 20, 3, 13, 100}) + std::string(kDone));
  Submit("  hi there ");
  EXPECT_TRUE(m_->turn.streaming);
  EXPECT_FALSE(m_->input.Focused());
  EXPECT_TRUE(m_->display.ticking);
  ASSERT_EQ(d_->Printed().size(), 1u);
  EXPECT_EQ(d_->Printed()[0], "\n❯ hi there");

  RunTurn();
  EXPECT_FALSE(m_->turn.streaming);
  EXPECT_TRUE(m_->input.Focused());
  ASSERT_EQ(d_->Printed().size(), 2u);
  EXPECT_TRUE(std::regex_match(d_->Printed()[1], std::regex("◆ demo-chat  \\d+\\.\\ds  ·  3 credits\n  Hello world")))
      << d_->Printed()[1];

  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[0].content, "hi there");
  EXPECT_EQ(m_->chat.history[1].role, "assistant");
  EXPECT_EQ(m_->chat.history[1].content, "Hello **world**");
  EXPECT_EQ(m_->account.usage.credits_used, 13);
  EXPECT_EQ(m_->account.usage.credits_remaining, 87);
  EXPECT_EQ(m_->account.session_tokens, 30);
  EXPECT_EQ(m_->turn.live, "");

  const auto requests = ChatRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["model"], "demo-chat");
  ASSERT_EQ(requests[0]["messages"].size(), 2u);
  EXPECT_EQ(requests[0]["messages"][0]["role"], "system");
  EXPECT_EQ(requests[0]["messages"][0]["content"], prompt::SystemPrompt("demo-chat", Cwd()));
  EXPECT_EQ(requests[0]["messages"][1]["content"], "hi there");

  const auto files = SavedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], Home() + "/.dovrel/sessions/" + m_->chat.session_id + ".json");
  const auto saved = ReadJSON(files[0]);
  EXPECT_EQ(saved["model"], "demo-chat");
  EXPECT_EQ(saved["cwd"], Cwd());
  EXPECT_EQ(saved["title"], "hi there");
  EXPECT_EQ(saved["messages"].size(), 2u);
}

TEST_F(TurnWireTest, BadBytesInTheRequestAreSentReplaced) {
  // A folder name that is not UTF-8 reaches every request through the system
  // prompt; the encoder threw on it on the turn's thread and aborted.
  opt_.cwd = Cwd() + "/caf\xe9";
  Restart();
  Serve(Piece("fine") + std::string(kDone));
  Submit("question");
  RunTurn();
  EXPECT_EQ(m_->notice, "");
  const auto requests = ChatRequests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& sent = requests[0]["messages"];
  EXPECT_NE(sent[0]["content"].get<std::string>().find("caf\uFFFD"), std::string::npos);
  ASSERT_EQ(m_->chat.history.size(), 2u);
}

TEST_F(TurnWireTest, ClosingTheScreenMidAnswerStopsItsRequest) {
  Stop();
  const long without_screen = client_.use_count();  // the fixture's own references
  Restart();
  ServeHeld(Piece("cut short"));
  Submit("hello");
  d_->RunPending(1);
  ASSERT_EQ(m_->turn.answer, "cut short");
  Stop();
  const auto until = Clock::now() + 10s;
  while (client_.use_count() > without_screen && Clock::now() < until) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(client_.use_count(), without_screen) << "the turn's task still waits for the service";
}

}  // namespace
}  // namespace dovrel::repl::testing
