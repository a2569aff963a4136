// The screen's parts around the user's other windows: the context gauge in
// the status line with its one suggestion and its refusal, and the word at
// the end of a slow answer while the window is elsewhere. On the fakes.
#include <gtest/gtest.h>

#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

class FlowsTest : public ScreenTest {
 protected:
  // A catalogue giving the test model a small window.
  void WithWindow(std::int64_t window) {
    opt_.models = {{"demo-chat", "test model", window, 1, "free", true, true}};
    Restart();
  }
  // Long text is set, not typed: typing it key by key is slow.
  void SubmitLong(const std::string& text) {
    m_->input.SetValue(text);
    Key("enter");
  }
  void Turn(const std::string& text, api::UsageDelta usage) {
    client::ChatResult result;
    result.usage = usage;
    fake_.Answer({"an answer"}, result);
    Submit(text);
    RunTurn();
  }
};

TEST_F(FlowsTest, TheGaugeShowsTheShareAndSuggestsCompactOnce) {
  WithWindow(1000);
  EXPECT_EQ(m_->StatusBar().find("ctx"), std::string::npos) << "nothing to show before the conversation starts";
  Turn("first", {500, 100, 1, 11, 100});
  EXPECT_NE(m_->StatusBar().find("◔ 60% ctx"), std::string::npos) << m_->StatusBar();
  EXPECT_EQ(m_->notice, "");
  Turn("second", {750, 100, 1, 12, 100});
  EXPECT_NE(m_->StatusBar().find("◔ 85% ctx"), std::string::npos) << m_->StatusBar();
  EXPECT_EQ(m_->notice, "context 85% full · /compact summarises the conversation");
  Turn("third", {850, 60, 1, 13, 100});
  EXPECT_EQ(m_->notice, "") << "suggested once per conversation";
  Submit("/new");
  Turn("again", {850, 60, 1, 14, 100});
  EXPECT_EQ(m_->notice, "context 91% full · /compact summarises the conversation")
      << "a new conversation is told again";
}

TEST_F(FlowsTest, ARequestThatCannotFitIsNotSent) {
  WithWindow(1000);
  Turn("first", {500, 100, 1, 11, 100});
  const size_t sent = fake_.Requests().size();
  const std::string big(2400, 'x');  // about 600 tokens more: 1200 of 1000, over the margin
  SubmitLong(big);
  RunTurn();
  EXPECT_EQ(fake_.Requests().size(), sent);
  EXPECT_FALSE(m_->turn.streaming);
  EXPECT_EQ(m_->notice, "too long for the context of demo-chat: about 1.2k of 1k tokens · /compact or /new first");
  EXPECT_EQ(m_->input.Value(), big) << "the request stays in the input";
  EXPECT_EQ(m_->chat.history.size(), 2U) << "the conversation is as it was";

  const std::string fits(1600, 'x');  // 1000 of 1000: within the margin, the service decides
  SubmitLong(fits);
  RunTurn();
  EXPECT_EQ(fake_.Requests().size(), sent + 1);
}

TEST_F(FlowsTest, WithoutAWindowNothingIsShownOrHeldBack) {
  for (std::int64_t window : {0, -1}) {
    SCOPED_TRACE(window);
    WithWindow(window);
    Turn("first", {5000, 100, 1, 11, 100});
    EXPECT_EQ(m_->StatusBar().find("ctx"), std::string::npos);
    SubmitLong(std::string(6000, 'x'));  // 1.5k tokens: held back with a window of 1k
    RunTurn();
    EXPECT_EQ(fake_.Requests().size(), 2U);
    fake_.SharedState().requests.clear();
  }
}

TEST_F(FlowsTest, ASlowAnswerRingsOnlyWhileTheWindowIsElsewhere) {
  struct {
    const char* name;
    std::optional<bool> focus;  // the last focus report, if any
    std::chrono::seconds took;
    bool stopped;  // ended with esc
    bool rings;
  } cases[] = {
      {"no report: not known to be in front", std::nullopt, 12s, false, true},
      {"reported out", false, 12s, false, true},
      {"reported in", true, 12s, false, false},
      {"quick", false, 3s, false, false},
      {"stopped by the user", false, 12s, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    m_->turn.notifier.osc9 = false;
    if (c.focus) d_->Send(runtime::FocusMsg{*c.focus});
    client::ChatResult result;
    if (c.stopped) result.err = ErrCanceled;  // how a turn stopped with esc ends
    fake_.Answer({"an answer"}, result);
    Submit("question");
    m_->turn.started -= c.took;  // as if the turn had begun that long ago
    if (c.stopped) Key("esc");
    RunTurn();
    const auto& written = d_->Written();
    EXPECT_EQ(!written.empty() && written.back() == "\a", c.rings);
  }
}

TEST_F(FlowsTest, FocusReportsNeverReachTheInput) {
  d_->Type("ab\x1b[Oc\x1b[I");
  EXPECT_EQ(m_->input.Value(), "abc");
  EXPECT_TRUE(m_->turn.notifier.focused);
}

}  // namespace
}  // namespace dovrel::repl::testing
