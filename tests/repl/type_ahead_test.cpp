// Typing ahead while an answer streams (type_ahead = true), on the fake
// services: what is entered mid-answer waits in the input box and goes out
// when the answer ends; esc stops the answer, a second esc drops the queue.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

class TypeAheadTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    opt_.type_ahead = true;
    Restart();
    fake_.Answer({"an answer"});
  }
  // The request text of every chat request, in order.
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (const auto& request : fake_.Requests()) out.push_back(request.back().content);
    return out;
  }
};

TEST_F(TypeAheadTest, RequestsEnteredMidAnswerGoOutWhenItEnds) {
  Submit("one");
  ASSERT_TRUE(m_->turn.streaming);
  Submit("two");
  Submit("three");
  EXPECT_EQ(m_->typing.ahead.queued, (std::deque<std::string>{"two", "three"}));
  const std::string view = d_->View();
  EXPECT_NE(view.find("queued for after this answer"), std::string::npos) << view;
  EXPECT_NE(view.find("two (+1 more)"), std::string::npos) << view;
  d_->Type("a draft");  // still being written when the answers end
  RunTurn();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"one", "two", "three"})) << "one per answer, in order";
  EXPECT_EQ(m_->typing.history.entries, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(m_->input.Value(), "a draft") << "the input is left as it was being edited";
  EXPECT_EQ(d_->View().find("queued"), std::string::npos);
}

TEST_F(TypeAheadTest, EscStopsTheAnswerAndASecondEscDropsTheQueue) {
  Submit("one");
  Submit("two");
  Key("esc");
  RunTurn();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"one"})) << "a stopped answer sends nothing after it";
  EXPECT_NE(d_->View().find("queued, waiting"), std::string::npos) << d_->View();
  Key("esc");
  EXPECT_TRUE(m_->typing.ahead.queued.empty());
  EXPECT_EQ(d_->View().find("queued"), std::string::npos);
  Key("enter");
  RunTurn();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"one"})) << "nothing left to send";
}

TEST_F(TypeAheadTest, EnterOnAnEmptyInputSendsAWaitingQueue) {
  for (const char* stop : {"esc", "ctrl+c"}) {
    SCOPED_TRACE(stop);
    Restart();
    const size_t before = Sent().size();
    Submit("one");
    Submit("two");
    Key(stop);
    RunTurn();
    EXPECT_FALSE(d_->QuitRequested());
    Key("enter");
    RunTurn();
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent.back(), "two");
  }
}

TEST_F(TypeAheadTest, MenusAndPaletteStayAsTheyAreWhileStreaming) {
  Submit("one");
  for (const char* key : {"f2", "f3", "ctrl+t"}) {
    Key(key);
    EXPECT_FALSE(m_->menus.IsOpen()) << key;
  }
  d_->Type("/he");
  EXPECT_EQ(m_->input.Value(), "/he") << "typed ahead";
  EXPECT_EQ(d_->View().find("/help"), std::string::npos) << "no palette while streaming";
  RunTurn();
}

// Without the setting, as specified: typed keys are thrown away mid-answer.
TEST_F(ScreenTest, WithoutTypeAheadKeysTypedMidAnswerAreDropped) {
  fake_.Answer({"an answer"});
  Submit("one");
  Submit("two");
  EXPECT_EQ(m_->input.Value(), "");
  RunTurn();
  ASSERT_EQ(fake_.Requests().size(), 1u);
  EXPECT_TRUE(m_->typing.ahead.queued.empty());
}

}  // namespace
}  // namespace dovrel::repl::testing
