// A turn from "enter" to the printed answer, against the loopback service.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "client/answer_limit.hpp"
#include "client/api_error.hpp"
#include "prompt/system_prompt.hpp"
#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

using TurnTest = ChatTest;

nlohmann::json ReadJSON(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::json::parse(ss.str());
}

TEST_F(TurnTest, AnsweredTurnPrintsRecordsSavesAndCounts) {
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

TEST_F(TurnTest, AnAnswerPastTheLimitKeepsItsStartAndSaysSo) {
  // Nine pieces of 512 KiB: the ninth passes 4 MiB and is dropped.
  const std::string chunk(512 * 1024, 'x');
  std::string body;
  for (int i = 0; i < 9; ++i) body += Piece(chunk);
  Serve(body + UsageLine({1, 1, 1, 1, 100}) + std::string(kDone));
  Submit("a very long answer");
  RunTurn();
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[1].content.size(), client::kMaxAnswerBytes);
  EXPECT_NE(m_->notice.find(Turn::kAnswerCutNotice), std::string::npos) << m_->notice;
  EXPECT_EQ(SavedFiles().size(), 1u);
}

TEST_F(TurnTest, TheNextTurnSendsTheWholeConversation) {
  Serve(Piece("one") + std::string(kDone));
  Submit("first");
  RunTurn();
  Submit("second");
  RunTurn();
  const auto requests = ChatRequests();
  ASSERT_EQ(requests.size(), 2u);
  const auto& msgs = requests[1]["messages"];
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[1]["content"], "first");
  EXPECT_EQ(msgs[2]["content"], "one");
  EXPECT_EQ(msgs[3]["content"], "second");
  EXPECT_EQ(ReadJSON(SavedFiles().at(0))["messages"].size(), 4u) << "one file, rewritten whole";
}

TEST_F(TurnTest, CreditsPartOnlyForPositiveCreditsAndCountersOnlyWithATotal) {
  Serve(Piece("x") + UsageLine({5, 5, 0, 0, 0}) + std::string(kDone));
  Submit("q");
  RunTurn();
  EXPECT_TRUE(std::regex_match(d_->Printed().back(), std::regex("◆ demo-chat  \\d+\\.\\ds\n  x")))
      << d_->Printed().back();
  EXPECT_EQ(m_->account.usage.credits_used, 10) << "no totals in the delta: usage unchanged";
  EXPECT_EQ(m_->account.session_tokens, 0);
}

TEST_F(TurnTest, EmptyAnswerKeepsTheRequestPrintsAndSavesNothing) {
  Serve(std::string(kDone));
  Submit("hello");
  RunTurn();
  EXPECT_EQ(d_->Printed().size(), 1u) << "only the echo";
  ASSERT_EQ(m_->chat.history.size(), 1u);
  EXPECT_EQ(m_->chat.history[0].role, "user");
  EXPECT_TRUE(SavedFiles().empty());
  EXPECT_EQ(m_->notice, "");
}

TEST_F(TurnTest, ErrorWithoutTextTakesTheRequestBack) {
  Serve(ErrorBody("server_error", "the model fell over"), 500);
  Submit("hello");
  RunTurn();
  EXPECT_TRUE(m_->chat.history.empty());
  EXPECT_EQ(m_->notice, "✗ the model fell over");
  EXPECT_EQ(d_->Printed().size(), 1u);
  EXPECT_TRUE(SavedFiles().empty());
  EXPECT_TRUE(m_->input.Focused());
}

TEST_F(TurnTest, BadBytesInTheRequestAreSentReplaced) {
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

TEST_F(TurnTest, UnreadableAnswerEventsAreNoticed) {
  Serve(Piece("one ") + "data: {\"choices\":[{\"delta\":{\"content\":\"t\x9bwo\"}}]}\n" + Piece("three") +
        std::string(kDone));
  Submit("hello");
  RunTurn();
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[1].content, "one three");
  EXPECT_EQ(m_->notice, "part of the answer could not be read");
}

TEST_F(TurnTest, ExceptionOnTheTurnsThreadBecomesTheNotice) {
  struct ThrowingStore : client::MemoryStore {
    Result<api::TokenResponse> Load() override { throw std::runtime_error("keyring fell over"); }
  };
  opt_.services = RealServices(client::Client::New(svc_.URL(), std::make_shared<ThrowingStore>()));
  Restart();
  Submit("hello");
  RunTurn();
  EXPECT_FALSE(m_->turn.streaming);
  EXPECT_EQ(m_->notice, "✗ turn failed: keyring fell over");
  EXPECT_TRUE(m_->chat.history.empty());
  EXPECT_TRUE(m_->input.Focused());
}

TEST_F(TurnTest, ErrorAfterTextKeepsPrintsAndSavesThePartialAnswer) {
  svc_.Handle("POST", "/v1/chat/completions", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [](size_t, httplib::DataSink& sink) {
      std::string part = Piece("half an ans");
      sink.write(part.data(), part.size());
      return false;  // the connection drops mid-answer
    });
  });
  Submit("hello");
  RunTurn();
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[1].content, "half an ans");
  EXPECT_TRUE(m_->notice.starts_with("✗ stream interrupted: ")) << m_->notice;
  EXPECT_EQ(d_->Printed().size(), 2u);
  ASSERT_EQ(SavedFiles().size(), 1u);
  EXPECT_EQ(ReadJSON(SavedFiles()[0])["messages"][1]["content"], "half an ans");
}

TEST_F(TurnTest, CancelBeforeAnyTextLeavesTheConversationAsItWas) {
  for (const char* key : {"esc", "ctrl+c"}) {
    SCOPED_TRACE(key);
    ServeHeld("");
    Submit("hello");
    ASSERT_TRUE(m_->turn.streaming);
    Key(key);
    RunTurn();
    EXPECT_FALSE(m_->turn.streaming);
    EXPECT_TRUE(m_->chat.history.empty());
    EXPECT_EQ(m_->notice, "interrupted");
    EXPECT_TRUE(SavedFiles().empty());
    EXPECT_FALSE(d_->QuitRequested()) << "ctrl+c while streaming only cancels";
  }
}

TEST_F(TurnTest, CancelAfterTextKeepsPrintsAndSavesThePartialAnswer) {
  ServeHeld(Piece("partial answer"));
  Submit("hello");
  d_->RunPending(1);  // the first piece arrives
  ASSERT_EQ(m_->turn.answer, "partial answer");
  Key("esc");
  RunTurn();
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[1].content, "partial answer");
  EXPECT_EQ(m_->notice, "interrupted");
  ASSERT_EQ(d_->Printed().size(), 2u);
  EXPECT_NE(d_->Printed()[1].find("partial answer"), std::string::npos);
  ASSERT_EQ(SavedFiles().size(), 1u);
  EXPECT_EQ(ReadJSON(SavedFiles()[0])["messages"].size(), 2u);
}

TEST_F(TurnTest, ARunEndingMidAnswerKeepsWhatArrived) {
  ServeHeld(Piece("cut short"));
  Submit("hello");
  d_->RunPending(1);
  ASSERT_EQ(m_->SaveAtExit(), std::nullopt);  // as the end of the run writes it
  EXPECT_FALSE(m_->turn.streaming);
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[1].content, "cut short");
  ASSERT_EQ(SavedFiles().size(), 1u);
  EXPECT_EQ(ReadJSON(SavedFiles()[0])["messages"][1]["content"], "cut short");
}

// The screen may go while the service still holds the rest of the answer:
// the turn's request stops with it, and its task lets go of what it shares
// with the screen (it holds copies only, never the model).
TEST_F(TurnTest, ClosingTheScreenMidAnswerStopsItsRequest) {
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

TEST_F(TurnTest, ARunEndingBeforeAnyTextSavesNothing) {
  ServeHeld("");
  Submit("hello");
  EXPECT_EQ(m_->SaveAtExit(), std::nullopt);
  EXPECT_TRUE(m_->chat.history.empty());
  EXPECT_TRUE(SavedFiles().empty());
}

TEST_F(TurnTest, SubmitRefusals) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void()> setup;
  } cases[] = {
      {"only blanks", "   ", [] {}},
      {"while compacting", "hello", [this] { m_->compaction.running = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    c.setup();
    Submit(c.text);
    EXPECT_EQ(m_->input.Value(), c.text) << "the text stays";
    EXPECT_EQ(m_->notice, "");
    EXPECT_TRUE(m_->typing.history.entries.empty());
    EXPECT_TRUE(d_->Printed().empty());
  }
  EXPECT_TRUE(ChatRequests().empty());
}

TEST_F(TurnTest, EnterWhileStreamingStartsNoSecondTurn) {
  ServeHeld(Piece("a"));
  Submit("one");
  Key("enter");
  gate_.Release();
  RunTurn();
  EXPECT_EQ(ChatRequests().size(), 1u);
  EXPECT_EQ(m_->typing.history.entries.size(), 1u);
}

TEST_F(TurnTest, ExplainTurnsErrorsIntoNotices) {
  const auto api = [](std::string code, std::string message) {
    return client::MakeAPIError({403, std::move(code), std::move(message), 0s});
  };
  struct Case {
    const char* name;
    Error err;
    std::string notice;
  } cases[] = {
      {"cancelled", ErrCanceled, "interrupted"},
      {"cancelled, wrapped", Error::Wrap("chat", ErrCanceled), "interrupted"},
      {"signed out", Error::Wrap("refresh", client::ErrNotLoggedIn), "session expired · exit and run dovrel login"},
      {"quota", api("quota_exceeded", "no credits"), "✦ monthly credits used up  ·  /upgrade or wait for the reset"},
      {"plan", Error::Wrap("chat", api("model_not_allowed", "demo-max needs the MAX plan")),
       "demo-max needs the MAX plan"},
      {"other api error", api("bad_request", "no such thing"), "✗ no such thing"},
      {"plain", Error("cannot reach Dovrel API: refused"), "✗ cannot reach Dovrel API: refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TurnEnd end;
    m_->turn.Explain(c.err, m_->display.s, m_->display.now, end);
    EXPECT_FALSE(end.rate_limited);
    EXPECT_EQ(end.notice.value_or("(none)"), c.notice);
    EXPECT_EQ(m_->turn.retry_until, Clock::time_point{});
  }
}

TEST_F(TurnTest, RateLimitRestoresTheInputAndCountsDown) {
  Serve(ErrorBody("rate_limited", "slow down"), 429, "7");
  Submit("hello");
  RunTurn();
  EXPECT_EQ(m_->input.Value(), "hello");
  EXPECT_TRUE(m_->chat.history.empty());
  EXPECT_EQ(m_->notice, "") << "the countdown speaks instead";
  const auto left = m_->turn.retry_until - Clock::now();
  EXPECT_GT(left, 6s);
  EXPECT_LE(left, 7s);
  EXPECT_TRUE(m_->display.ticking);
  EXPECT_NE(d_->View().find("⏳ rate limit"), std::string::npos);

  Key("enter");
  EXPECT_EQ(m_->notice, "rate limited · wait 7s");
  EXPECT_EQ(m_->input.Value(), "hello");
  EXPECT_EQ(ChatRequests().size(), 1u);

  // The wait is over: the frame chain stops and "enter" sends again.
  Serve(Piece("ok") + std::string(kDone));
  m_->turn.retry_until = d_->Now();  // frames carry the driver's time
  d_->Advance(200ms);
  EXPECT_FALSE(m_->display.ticking);
  Key("enter");
  RunTurn();
  EXPECT_EQ(m_->chat.history.size(), 2u);
}

TEST_F(TurnTest, RateLimitWithoutAUsableWaitWaitsOneSecond) {
  for (std::string header : {"", "0"}) {
    SCOPED_TRACE("Retry-After: " + header);
    Restart();
    Serve(ErrorBody("rate_limited", "slow down"), 429, header);
    Submit("hello");
    RunTurn();
    const auto left = m_->turn.retry_until - Clock::now();
    EXPECT_GT(left, 0s);
    EXPECT_LE(left, 1s);
  }
}

TEST_F(TurnTest, WaitNoticeRoundsUpAndRefusesSlashCommandsToo) {
  m_->turn.retry_until = Clock::now() + 2300ms;
  Submit("hello");
  EXPECT_EQ(m_->notice, "rate limited · wait 3s");
  EXPECT_EQ(m_->input.Value(), "hello");
  m_->input.Reset();
  Submit("/exit");
  EXPECT_FALSE(d_->QuitRequested());
  EXPECT_EQ(m_->input.Value(), "/exit");
}

TEST_F(TurnTest, CountdownCells) {
  struct Case {
    Clock::duration left;
    int filled;
    int n;
  } cases[] = {{2300ms, 3, 3}, {999ms, 1, 1}, {19s, 20, 20}, {18500ms, 19, 19}, {45s, 20, 46}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    std::string bar;
    for (int i = 0; i < 20; ++i) bar += i < c.filled ? "▰" : "▱";
    m_->turn.retry_until = m_->display.now + c.left;
    EXPECT_EQ(m_->turn.Countdown(m_->display.s, m_->display.now),
              fmt::format("  ⏳ rate limit  {}  retry in {}s · press enter to resend", bar, c.n));
  }
}

TEST_F(TurnTest, RetryResendsTheLastRequestAndReplacesItsAnswer) {
  Serve(Piece("first answer") + std::string(kDone));
  Submit("question");
  RunTurn();
  Serve(Piece("second answer") + std::string(kDone));
  Submit("/retry");
  EXPECT_EQ(d_->Printed().back(), "\n❯ question");
  RunTurn();
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[1].content, "second answer");
  const auto requests = ChatRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["messages"], requests[1]["messages"]);
}

TEST_F(TurnTest, RetryEchoesTheTextWithoutItsAttachmentBlocks) {
  const std::string content = "explain @a.txt\n\n--- file: a.txt ---\n```txt\nA\n```";
  m_->chat.history = {{"user", content}, {"assistant", "it says A"}};
  Serve(std::string(kDone));
  Submit("/retry");
  EXPECT_EQ(d_->Printed().back(), "\n❯ explain @a.txt");
  RunTurn();
  EXPECT_EQ(ChatRequests().at(0)["messages"][1]["content"], content);
}

TEST_F(TurnTest, RetryWithoutARequest) {
  Submit("/retry");
  EXPECT_EQ(m_->notice, "nothing to retry");
  EXPECT_TRUE(ChatRequests().empty());
}

TEST_F(TurnTest, RateLimitDuringARetryRestoresTheRetryCommand) {
  m_->chat.history = {{"user", "q"}, {"assistant", "a"}};
  Serve(ErrorBody("rate_limited", "slow down"), 429, "3");
  Submit("/retry");
  RunTurn();
  EXPECT_EQ(m_->input.Value(), "/retry");
  EXPECT_EQ(m_->chat.history.size(), 0u) << "the retried request failed without text";
}

TEST_F(TurnTest, SlashCommands) {
  Submit("/HELP");
  EXPECT_EQ(m_->notice, "unknown command /HELP · type / to see all");
  Submit("  /exit   right now ");
  EXPECT_TRUE(d_->QuitRequested());
}

TEST_F(TurnTest, FramesRenderTheGrowingAnswerOncePerFrame) {
  ServeHeld(Piece("# Title\n\n") + Piece("some *text*"));
  Submit("hello");
  d_->RunPending(2);
  EXPECT_EQ(m_->turn.live, "") << "nothing rendered before the frame";
  d_->Advance(80ms);
  EXPECT_NE(m_->turn.live.find("Title"), std::string::npos);
  EXPECT_NE(m_->turn.live.find("some text"), std::string::npos);
  EXPECT_FALSE(m_->turn.dirty);
}

TEST_F(TurnTest, ResizeMidAnswerRendersAgainAtTheNewWidth) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word ";
  ServeHeld(Piece(words));
  Submit("hello");
  d_->RunPending(1);
  d_->Advance(80ms);
  const std::string wide = m_->turn.live;
  d_->Resize(40, 24);
  EXPECT_TRUE(m_->turn.dirty);
  d_->Advance(80ms);
  EXPECT_NE(m_->turn.live, wide);
  EXPECT_LE(style::Width(m_->turn.live), 34);
  EXPECT_GT(style::Height(m_->turn.live), style::Height(wide));
}

// An answer taller than the live region: its final blocks are printed
// above under the "◆ model" line while it streams, the live region keeps the
// open block, and at the end the rest follows with the time and credits:
// the scroll-back holds the whole answer once.
TEST_F(TurnTest, ALongAnswerReachesTheScrollBackBlockByBlock) {
  std::string head;
  for (int i = 1; i <= 30; ++i) head += fmt::format("Paragraph {} of a long answer.\n\n", i);
  ServeHeld(Piece(head), Piece("The last words.") + UsageLine({10, 20, 3, 13, 100}) + std::string(kDone));
  Submit("long");
  d_->RunPending(1);
  d_->Advance(80ms);
  ASSERT_EQ(d_->Printed().size(), 2u);
  EXPECT_TRUE(d_->Printed()[1].starts_with("◆ demo-chat\n  Paragraph 1 of a long answer.\n\n  Paragraph 2"))
      << d_->Printed()[1];
  EXPECT_EQ(m_->turn.live, "  Paragraph 30 of a long answer.");
  EXPECT_NE(d_->View().find("Paragraph 30"), std::string::npos);
  EXPECT_EQ(d_->View().find("Paragraph 29"), std::string::npos);

  gate_.Release();
  RunTurn();
  std::string printed;
  for (std::size_t i = 1; i < d_->Printed().size(); ++i) printed += d_->Printed()[i] + "\n";
  const std::string whole = m_->display.Render(head + "The last words.");
  const std::string answer = "◆ demo-chat\n" + whole + "\n";
  ASSERT_TRUE(printed.starts_with(answer)) << printed;
  EXPECT_TRUE(std::regex_match(printed.substr(answer.size()), std::regex("  \\d+\\.\\ds  ·  3 credits\n")))
      << printed.substr(answer.size());
  EXPECT_EQ(m_->chat.history.back().content, head + "The last words.");
}

// Esc after part of a long answer went to the scroll-back: the rest that
// arrived follows once, nothing is printed twice.
TEST_F(TurnTest, EscAfterPartOfALongAnswerWasPrintedLeavesNoDuplicate) {
  std::string head;
  for (int i = 1; i <= 30; ++i) head += fmt::format("Paragraph {} of a long answer.\n\n", i);
  ServeHeld(Piece(head) + Piece("Half a sentence"));
  Submit("long");
  d_->RunPending(2);
  d_->Advance(80ms);
  ASSERT_EQ(d_->Printed().size(), 2u);
  Key("esc");
  RunTurn();
  std::string printed;
  for (std::size_t i = 1; i < d_->Printed().size(); ++i) printed += d_->Printed()[i] + "\n";
  for (int i = 1; i <= 30; ++i) {
    const std::string paragraph = fmt::format("Paragraph {} of", i);
    EXPECT_EQ(printed.find(paragraph), printed.rfind(paragraph)) << paragraph;
    EXPECT_NE(printed.find(paragraph), std::string::npos) << paragraph;
  }
  EXPECT_NE(printed.find("  Half a sentence\n"), std::string::npos);
  EXPECT_EQ(m_->notice, "interrupted");
}

TEST_F(TurnTest, TickChainStopsAfterTheTurn) {
  Serve(Piece("x") + std::string(kDone));
  Submit("hello");
  RunTurn();
  EXPECT_TRUE(m_->display.ticking);
  d_->Advance(100ms);
  EXPECT_FALSE(m_->display.ticking);
  d_->Advance(1s);
  const auto frames = m_->display.frame;
  d_->Advance(1s);
  EXPECT_EQ(m_->display.frame, frames);
}

}  // namespace
}  // namespace dovrel::repl::testing
