// A turn from "enter" to the printed answer, on the fake services: the
// answer as the chat stream hands it over (held open where the test acts
// mid-answer), the conversation in the fake store. What only the wire shows
// is in turn_wire_test.cpp.
#include <gtest/gtest.h>

#include "client/answer_limit.hpp"
#include "client/api_error.hpp"
#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

// Scripts the chat stream and then drives the turn by hand. `Answer` sets a stream that ends by
// itself, `Hold` one that stays open until it is released or cancelled. The helpers build the
// stream's end: an error, a usage report or a rate limit.
class TurnTest : public ScreenTest {
 protected:
  void TearDown() override {
    // Must come before the base TearDown, so that the turn is no longer held when the screen is
    // taken down.
    fake_.Release();  // a held answer that a failed check left open
    ScreenTest::TearDown();
  }
  FakeServices::State& Fake() { return fake_.SharedState(); }
  /// The stored conversation the screen is on.
  const history::Session& Saved() { return Fake().saved.at(m_->chat.session_id); }

  static client::ChatResult Failed(Error err) {
    client::ChatResult result;
    result.err = std::move(err);
    return result;
  }
  static client::ChatResult Ended(api::UsageDelta usage) {
    client::ChatResult result;
    result.usage = usage;
    return result;
  }
  // Goes through the same error type as the service's other refusals, with the wait carried along,
  // so the screen has to recognise the limit from the error itself.
  static client::ChatResult RateLimited(std::chrono::seconds wait) {
    return Failed(client::MakeAPIError({429, "rate_limited", "slow down", wait}));
  }
};

TEST_F(TurnTest, AnsweredTurnPrintsRecordsSavesAndCounts) {
  // The numbers return below: 10 and 20 tokens make 30 for the session, 3 credits go into the
  // printed line, and 13 used of 100 leave 87.
  fake_.Answer({"Hello ", "**world**"}, Ended({10, 20, 3, 13, 100}));
  Submit("  hi there ");
  EXPECT_TRUE(m_->turn.streaming);
  EXPECT_FALSE(m_->input.Focused());
  EXPECT_TRUE(m_->display.ticking);
  ASSERT_EQ(d_->Printed().size(), 1u);
  // The request is echoed, trimmed, as soon as it is submitted; the answer is printed only when
  // the turn ends.
  EXPECT_EQ(d_->Printed()[0], "\n❯ hi there");

  Fake().now += 1500ms;
  RunTurn();
  EXPECT_FALSE(m_->turn.streaming);
  EXPECT_TRUE(m_->input.Focused());
  ASSERT_EQ(d_->Printed().size(), 2u);
  EXPECT_EQ(d_->Printed()[1], "◆ demo-chat  1.5s  ·  3 credits\n  Hello world");

  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[0].content, "hi there");
  EXPECT_EQ(m_->chat.history[1].role, "assistant");
  // The history keeps the markdown as received, because it is what later requests send. Only the
  // printed copy is rendered.
  EXPECT_EQ(m_->chat.history[1].content, "Hello **world**");
  EXPECT_EQ(m_->account.usage.credits_used, 13);
  EXPECT_EQ(m_->account.usage.credits_remaining, 87);
  EXPECT_EQ(m_->account.session_tokens, 30);
  EXPECT_EQ(m_->turn.live, "");

  EXPECT_EQ(fake_.Aliases(), std::vector<std::string>{"demo-chat"});
  ASSERT_EQ(fake_.Requests().size(), 1u);
  // The system message and the request. The answer still to come has no placeholder in what is
  // sent.
  EXPECT_EQ(fake_.Requests()[0].size(), 2u);
  EXPECT_EQ(fake_.Requests()[0][1].content, "hi there");

  ASSERT_EQ(Fake().writes.size(), 1u);
  EXPECT_EQ(Saved().model, "demo-chat");
  EXPECT_EQ(Saved().cwd, kCwd);
  EXPECT_EQ(Saved().messages.size(), 2u);
}

TEST_F(TurnTest, AnAnswerPastTheLimitKeepsItsStartAndSaysSo) {
  // Nine pieces of 512 KiB: the ninth passes 4 MiB and is dropped.
  fake_.Answer(std::vector<std::string>(9, std::string(512 * 1024, 'x')), Ended({1, 1, 1, 1, 100}));
  Submit("a very long answer");
  RunTurn();
  ASSERT_EQ(m_->chat.history.size(), 2u);
  // Eight pieces of 524288 bytes make 4194304, exactly the limit, so the kept text ends on a piece
  // boundary here.
  EXPECT_EQ(m_->chat.history[1].content.size(), client::kMaxAnswerBytes);
  EXPECT_NE(m_->notice.find(Turn::kAnswerCutNotice), std::string::npos) << m_->notice;
  // A cut answer counts as an answer: it is recorded and saved once like a complete one.
  EXPECT_EQ(Fake().writes.size(), 1u);
}

TEST_F(TurnTest, TheNextTurnSendsTheWholeConversation) {
  // The script stays in place after a turn, so this one line answers both requests below.
  fake_.Answer({"one"});
  Submit("first");
  RunTurn();
  Submit("second");
  RunTurn();
  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const auto& msgs = requests[1];
  // System message, first request, first answer, second request. The answer has to be in the
  // history before the second turn builds its request.
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[1].content, "first");
  EXPECT_EQ(msgs[2].content, "one");
  EXPECT_EQ(msgs[3].content, "second");
  EXPECT_EQ(Fake().saved.size(), 1u) << "one conversation, rewritten whole";
  EXPECT_EQ(Saved().messages.size(), 4u);
}

TEST_F(TurnTest, CreditsPartOnlyForPositiveCreditsAndCountersOnlyWithATotal) {
  // No credits and a total of zero. The 10 tokens are not added to the session either, since the
  // counters move only when the report has a total.
  fake_.Answer({"x"}, Ended({5, 5, 0, 0, 0}));
  Submit("q");
  Fake().now += 1200ms;
  RunTurn();
  EXPECT_EQ(d_->Printed().back(), "◆ demo-chat  1.2s\n  x");
  EXPECT_EQ(m_->account.usage.credits_used, 10) << "no totals in the delta: usage unchanged";
  EXPECT_EQ(m_->account.session_tokens, 0);
}

// An empty answer without an error is not a failure: the request stays in the history, unlike
// after an error. With no answer there is nothing to print or save.
TEST_F(TurnTest, EmptyAnswerKeepsTheRequestPrintsAndSavesNothing) {
  fake_.Answer({});
  Submit("hello");
  RunTurn();
  EXPECT_EQ(d_->Printed().size(), 1u) << "only the echo";
  ASSERT_EQ(m_->chat.history.size(), 1u);
  EXPECT_EQ(m_->chat.history[0].role, "user");
  EXPECT_TRUE(Fake().writes.empty());
  EXPECT_EQ(m_->notice, "");
}

// A failed request is removed from the history, so the next turn does not send it a second time.
// Its echo stays in the scroll-back.
TEST_F(TurnTest, ErrorWithoutTextTakesTheRequestBack) {
  fake_.Answer({}, Failed(client::MakeAPIError({500, "server_error", "the model fell over", 0s})));
  Submit("hello");
  RunTurn();
  EXPECT_TRUE(m_->chat.history.empty());
  EXPECT_EQ(m_->notice, "✗ the model fell over");
  EXPECT_EQ(d_->Printed().size(), 1u);
  EXPECT_TRUE(Fake().writes.empty());
  EXPECT_TRUE(m_->input.Focused());
}

TEST_F(TurnTest, UnreadableAnswerEventsAreNoticed) {
  client::ChatResult skipped_one;
  // The stream itself ended well; only the count says that something was left out. The text is
  // therefore kept as usual and the notice is added.
  skipped_one.unreadable = 1;
  fake_.Answer({"one ", "three"}, skipped_one);
  Submit("hello");
  RunTurn();
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[1].content, "one three");
  EXPECT_EQ(m_->notice, "part of the answer could not be read");
}

// An exception takes the same path as an error without text: streaming ends, the request is taken
// back and the input has the focus again.
TEST_F(TurnTest, ExceptionOnTheTurnsThreadBecomesTheNotice) {
  fake_.Throw("keyring fell over");
  Submit("hello");
  RunTurn();
  EXPECT_FALSE(m_->turn.streaming);
  EXPECT_EQ(m_->notice, "✗ turn failed: keyring fell over");
  EXPECT_TRUE(m_->chat.history.empty());
  EXPECT_TRUE(m_->input.Focused());
}

// Text that arrived decides what happens to the turn: with some, request and partial answer are
// kept, printed and saved, and the error is only a notice.
TEST_F(TurnTest, ErrorAfterTextKeepsPrintsAndSavesThePartialAnswer) {
  fake_.Answer({"half an ans"}, Failed(Error("stream interrupted: connection closed")));
  Submit("hello");
  RunTurn();
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[1].content, "half an ans");
  EXPECT_EQ(m_->notice, "✗ stream interrupted: connection closed");
  EXPECT_EQ(d_->Printed().size(), 2u);
  ASSERT_EQ(Fake().writes.size(), 1u);
  EXPECT_EQ(Saved().messages[1].content, "half an ans");
}

TEST_F(TurnTest, CancelBeforeAnyTextLeavesTheConversationAsItWas) {
  // Both keys run on the same screen, so the second round also shows that a cancelled turn leaves
  // it ready for a new one.
  for (const char* key : {"esc", "ctrl+c"}) {
    SCOPED_TRACE(key);
    fake_.Hold({});
    Submit("hello");
    ASSERT_TRUE(m_->turn.streaming);
    Key(key);
    // The key only asks for the end. The turn is over once its end has been handled here.
    RunTurn();
    EXPECT_FALSE(m_->turn.streaming);
    EXPECT_TRUE(m_->chat.history.empty());
    EXPECT_EQ(m_->notice, "interrupted");
    EXPECT_TRUE(Fake().writes.empty());
    EXPECT_FALSE(d_->QuitRequested()) << "ctrl+c while streaming only cancels";
  }
}

TEST_F(TurnTest, CancelAfterTextKeepsPrintsAndSavesThePartialAnswer) {
  fake_.Hold({"partial answer"});
  Submit("hello");
  d_->RunPending(1);  // the first piece arrives
  // Checked before the key, because the result of cancelling depends on whether any text had
  // already reached the turn.
  ASSERT_EQ(m_->turn.answer, "partial answer");
  Key("esc");
  RunTurn();
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[1].content, "partial answer");
  EXPECT_EQ(m_->notice, "interrupted");
  ASSERT_EQ(d_->Printed().size(), 2u);
  EXPECT_NE(d_->Printed()[1].find("partial answer"), std::string::npos);
  ASSERT_EQ(Fake().writes.size(), 1u);
  EXPECT_EQ(Saved().messages.size(), 2u);
}

TEST_F(TurnTest, ARunEndingMidAnswerKeepsWhatArrived) {
  fake_.Hold({"cut short"});
  Submit("hello");
  d_->RunPending(1);
  // Closes the open turn without waiting for the stream, moves what has arrived into the history
  // and writes it. An empty result means the save did not fail.
  ASSERT_EQ(m_->SaveAtExit(), std::nullopt);  // as the end of the run writes it
  EXPECT_FALSE(m_->turn.streaming);
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[1].content, "cut short");
  ASSERT_EQ(Fake().writes.size(), 1u);
  EXPECT_EQ(Saved().messages[1].content, "cut short");
}

// Without text the open request is dropped as in a cancelled turn, and having nothing to save is
// not an error.
TEST_F(TurnTest, ARunEndingBeforeAnyTextSavesNothing) {
  fake_.Hold({});
  Submit("hello");
  EXPECT_EQ(m_->SaveAtExit(), std::nullopt);
  EXPECT_TRUE(m_->chat.history.empty());
  EXPECT_TRUE(Fake().writes.empty());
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
    // After Restart, so that the state is set on the screen the text is submitted to. The lambda
    // captures the fixture, not the screen, and so finds the present one.
    c.setup();
    Submit(c.text);
    EXPECT_EQ(m_->input.Value(), c.text) << "the text stays";
    EXPECT_EQ(m_->notice, "");
    // A refused text is not remembered as sent, since it is still in the input.
    EXPECT_TRUE(m_->typing.history.entries.empty());
    EXPECT_TRUE(d_->Printed().empty());
  }
  EXPECT_TRUE(fake_.Requests().empty());
}

TEST_F(TurnTest, EnterWhileStreamingStartsNoSecondTurn) {
  fake_.Hold({"a"});
  Submit("one");
  // Pressed while the first turn is held open; it must add neither a request nor an entry to the
  // typed history.
  Key("enter");
  fake_.Release();
  RunTurn();
  EXPECT_EQ(fake_.Requests().size(), 1u);
  EXPECT_EQ(m_->typing.history.entries.size(), 1u);
}

// Calls the translation directly, without a turn. Wrapped errors must give the same notice as bare
// ones, because context is added to an error on its way up.
TEST_F(TurnTest, ExplainTurnsErrorsIntoNotices) {
  const auto api = [](std::string code, std::string message) {
    // The status is 403 in each case, so the differing notices can come only from the code and the
    // message.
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
    // None of these errors is a rate limit, so no countdown may start.
    EXPECT_EQ(m_->turn.retry_until, Clock::time_point{});
  }
}

TEST_F(TurnTest, RateLimitRestoresTheInputAndCountsDown) {
  Fake().now = d_->Now();  // the frames carry the driver's time: one clock for both
  fake_.Answer({}, RateLimited(7s));
  Submit("hello");
  RunTurn();
  // The text returns to the input and leaves the history, so sending it again does not put the
  // request there twice.
  EXPECT_EQ(m_->input.Value(), "hello");
  EXPECT_TRUE(m_->chat.history.empty());
  EXPECT_EQ(m_->notice, "") << "the countdown speaks instead";
  EXPECT_EQ(m_->turn.retry_until - Fake().now, 7s);
  EXPECT_TRUE(m_->display.ticking);
  EXPECT_NE(d_->View().find("⏳ rate limit"), std::string::npos);

  // 6.7 s are left after this, which the notice rounds up to 7.
  Fake().now += 300ms;  // a moment later
  Key("enter");
  EXPECT_EQ(m_->notice, "rate limited · wait 7s");
  EXPECT_EQ(m_->input.Value(), "hello");
  EXPECT_EQ(fake_.Requests().size(), 1u);

  // The wait is over: the frame chain stops and "enter" sends again.
  fake_.Answer({"ok"});
  // Together with the 300 ms above this makes exactly 7 s, the moment the wait ends.
  Fake().now += 7s - 300ms;
  // The driver's clock is moved separately from the fake one. The extra period lets a frame fall
  // after the end of the wait, and that frame stops the chain.
  d_->Advance(7s + kFramePeriod);
  EXPECT_FALSE(m_->display.ticking);
  // Nothing is typed again: the restored "hello" is still in the input.
  Key("enter");
  RunTurn();
  EXPECT_EQ(m_->chat.history.size(), 2u);
}

TEST_F(TurnTest, RateLimitWithoutAUsableWaitWaitsOneSecond) {
  struct Case {
    const char* name;
    std::chrono::seconds retry_after;  // as the client read Retry-After
  } cases[] = {{"absent, zero or not a number", 0s}, {"negative", -3s}};
  // The floor of one second keeps the end of the wait ahead of the clock. With 0 or -3 taken as
  // given, it would lie at or before the present moment.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    fake_.Answer({}, RateLimited(c.retry_after));
    Submit("hello");
    RunTurn();
    EXPECT_EQ(m_->turn.retry_until - Fake().now, 1s);
  }
}

TEST_F(TurnTest, WaitNoticeRoundsUpAndRefusesSlashCommandsToo) {
  // Set directly, so no failed turn is needed. 2.3 s are shown as 3, so the user is not told to
  // come back too early.
  m_->turn.retry_until = Fake().now + 2300ms;
  Submit("hello");
  EXPECT_EQ(m_->notice, "rate limited · wait 3s");
  EXPECT_EQ(m_->input.Value(), "hello");
  // Emptied first, because the refused "hello" is still in the input.
  m_->input.Reset();
  Submit("/exit");
  EXPECT_FALSE(d_->QuitRequested());
  EXPECT_EQ(m_->input.Value(), "/exit");
}

// The number is the whole seconds left plus one: 999 ms gives 1, 18.5 s gives 19 and exactly 19 s
// gives 20. One cell is filled for each, up to the twenty there are, so 45 s fills the bar while
// the text says 46.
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
  fake_.Answer({"first answer"});
  Submit("question");
  RunTurn();
  fake_.Answer({"second answer"});
  // Takes the old answer out of the history before sending. Otherwise the second request would
  // contain it and differ from the first.
  Submit("/retry");
  EXPECT_EQ(d_->Printed().back(), "\n❯ question");
  RunTurn();
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[1].content, "second answer");
  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Compared as JSON, which covers each message whole and in order.
  EXPECT_EQ(nlohmann::json(requests[0]), nlohmann::json(requests[1]));
}

TEST_F(TurnTest, RetryEchoesTheTextWithoutItsAttachmentBlocks) {
  // The form a request has in the history once a file is attached: the typed text, a blank line,
  // then the file's block. The echo stops before the block, but the service gets the content
  // unchanged.
  const std::string content = "explain @a.txt\n\n--- file: a.txt ---\n```txt\nA\n```";
  m_->chat.history = {{"user", content}, {"assistant", "it says A"}};
  fake_.Answer({});
  Submit("/retry");
  EXPECT_EQ(d_->Printed().back(), "\n❯ explain @a.txt");
  RunTurn();
  EXPECT_EQ(fake_.Requests().at(0).at(1).content, content);
}

TEST_F(TurnTest, RetryWithoutARequest) {
  Submit("/retry");
  EXPECT_EQ(m_->notice, "nothing to retry");
  EXPECT_TRUE(fake_.Requests().empty());
}

// What comes back to the input is the command as typed, not the request it stood for, so enter
// repeats the retry.
TEST_F(TurnTest, RateLimitDuringARetryRestoresTheRetryCommand) {
  m_->chat.history = {{"user", "q"}, {"assistant", "a"}};
  fake_.Answer({}, RateLimited(3s));
  Submit("/retry");
  RunTurn();
  EXPECT_EQ(m_->input.Value(), "/retry");
  EXPECT_EQ(m_->chat.history.size(), 0u) << "the retried request failed without text";
}

TEST_F(TurnTest, SlashCommands) {
  // Command names are matched with their case, so capitals make it unknown. Blanks around a
  // command and words after it do no harm, as the next submit shows.
  Submit("/HELP");
  EXPECT_EQ(m_->notice, "unknown command /HELP · type / to see all");
  Submit("  /exit   right now ");
  EXPECT_TRUE(d_->QuitRequested());
}

TEST_F(TurnTest, FramesRenderTheGrowingAnswerOncePerFrame) {
  fake_.Hold({"# Title\n\n", "some *text*"});
  Submit("hello");
  // Both pieces reach the turn, but they only mark it as changed. Rendering waits for the frame,
  // so many small pieces cost one rendering.
  d_->RunPending(2);
  EXPECT_EQ(m_->turn.live, "") << "nothing rendered before the frame";
  d_->Advance(80ms);
  EXPECT_NE(m_->turn.live.find("Title"), std::string::npos);
  EXPECT_NE(m_->turn.live.find("some text"), std::string::npos);
  EXPECT_FALSE(m_->turn.dirty);
}

TEST_F(TurnTest, ResizeMidAnswerRendersAgainAtTheNewWidth) {
  std::string words;
  // Two hundred columns of text, enough to wrap differently at the two widths.
  for (int i = 0; i < 40; ++i) words += "word ";
  fake_.Hold({words});
  Submit("hello");
  d_->RunPending(1);
  d_->Advance(80ms);
  const std::string wide = m_->turn.live;
  d_->Resize(40, 24);
  // Resizing only marks the answer as changed, and the next frame renders it again. Without the
  // mark the old wrapping would stay until more text came.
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
  // The second list is handed over only after the release, so the test can look at the screen
  // while the answer is still open.
  fake_.Hold({head}, {"The last words."}, Ended({10, 20, 3, 13, 100}));
  Submit("long");
  d_->RunPending(1);
  d_->Advance(80ms);
  ASSERT_EQ(d_->Printed().size(), 2u);
  EXPECT_TRUE(d_->Printed()[1].starts_with("◆ demo-chat\n  Paragraph 1 of a long answer.\n\n  Paragraph 2"))
      << d_->Printed()[1];
  // The last block stays live even though a blank line follows it, and the blocks already printed
  // above are gone from the view.
  EXPECT_EQ(m_->turn.live, "  Paragraph 30 of a long answer.");
  EXPECT_NE(d_->View().find("Paragraph 30"), std::string::npos);
  EXPECT_EQ(d_->View().find("Paragraph 29"), std::string::npos);

  Fake().now += 2s;
  fake_.Release();
  RunTurn();
  std::string printed;
  // Starts at 1 to leave out the echo. Each entry gets the line break that separates it from the
  // next in the scroll-back.
  for (std::size_t i = 1; i < d_->Printed().size(); ++i) printed += d_->Printed()[i] + "\n";
  const std::string whole = m_->display.Render(head + "The last words.");
  // The heading went out before the time and credits were known, so these close the answer on a
  // line of their own. In between, the printed parts must join into the same text as one rendering
  // of the whole.
  EXPECT_EQ(printed, "◆ demo-chat\n" + whole + "\n" + "  2.0s  ·  3 credits\n");
  EXPECT_EQ(m_->chat.history.back().content, head + "The last words.");
}

// Esc after part of a long answer went to the scroll-back: the rest that
// arrived follows once, nothing is printed twice.
TEST_F(TurnTest, EscAfterPartOfALongAnswerWasPrintedLeavesNoDuplicate) {
  std::string head;
  for (int i = 1; i <= 30; ++i) head += fmt::format("Paragraph {} of a long answer.\n\n", i);
  fake_.Hold({head, "Half a sentence"});
  Submit("long");
  // Both pieces must have arrived before the frame, so that the finished paragraphs are printed
  // while the half sentence is still open.
  d_->RunPending(2);
  d_->Advance(80ms);
  ASSERT_EQ(d_->Printed().size(), 2u);
  Key("esc");
  RunTurn();
  std::string printed;
  for (std::size_t i = 1; i < d_->Printed().size(); ++i) printed += d_->Printed()[i] + "\n";
  for (int i = 1; i <= 30; ++i) {
    // The trailing "of" keeps "Paragraph 1" from also matching "Paragraph 10" to "Paragraph 19".
    const std::string paragraph = fmt::format("Paragraph {} of", i);
    // First and last place being the same means a single occurrence. Both searches also agree when
    // the text is missing, which is why the next check is needed.
    EXPECT_EQ(printed.find(paragraph), printed.rfind(paragraph)) << paragraph;
    EXPECT_NE(printed.find(paragraph), std::string::npos) << paragraph;
  }
  EXPECT_NE(printed.find("  Half a sentence\n"), std::string::npos);
  EXPECT_EQ(m_->notice, "interrupted");
}

TEST_F(TurnTest, TickChainStopsAfterTheTurn) {
  fake_.Answer({"x"});
  Submit("hello");
  RunTurn();
  // The end of the turn does not stop the ticking itself; the next frame finds nothing left to
  // animate and asks for no further one.
  EXPECT_TRUE(m_->display.ticking);
  d_->Advance(100ms);
  EXPECT_FALSE(m_->display.ticking);
  d_->Advance(1s);
  // Read only after the chain had time to end, so an equal count a second later shows that no
  // frame is still running.
  const auto frames = m_->display.frame;
  d_->Advance(1s);
  EXPECT_EQ(m_->display.frame, frames);
}

}  // namespace
}  // namespace dovrel::repl::testing
