// The screen through its services, with fakes: a copy to the clipboard runs
// off the update loop and reports back, a turn's answer reaches the store.
#include <gtest/gtest.h>

#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

using ServicesTest = ScreenTest;

TEST_F(ServicesTest, CopyRunsOffTheLoopAndItsEndBecomesTheNotice) {
  const std::string answer = "Try:\n\n```sh\nmake\n```\n\nthen\n\n```py\na = 1\nb = 2\n```\n";
  struct Case {
    const char* line;
    std::optional<Error> fails;
    bool terminal;  // standard output is a terminal
    std::vector<std::string> copied;
    std::string notice;
    std::vector<std::string> written;  // to the terminal, by the loop
  } cases[] = {
      {"/copy", std::nullopt, true, {answer}, "✓ copied to clipboard", {}},
      {"/copy code", std::nullopt, false, {"a = 1\nb = 2"}, "✓ copied code block 2 · 2 lines", {}},
      {"/copy code 1", std::nullopt, false, {"make"}, "✓ copied code block 1 · 1 line", {}},
      {"/copy", Error("xclip: exit status 1"), false, {}, "✗ clipboard: xclip: exit status 1", {}},
      {"/copy code 1", Error("no clipboard available"), true, {}, "✓ copied code block 1 · 1 line", {"osc52:make"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Restart();
    fake_.state().copied.clear();
    fake_.state().copy_error = c.fails;
    fake_.state().terminal_copies = c.terminal;
    m_->history = {{"user", "how?"}, {"assistant", answer}};
    Submit(c.line);
    EXPECT_TRUE(fake_.state().copied.empty()) << "nothing is copied on the update loop";
    EXPECT_EQ(m_->notice, "");
    ASSERT_EQ(d_->RunPending(), 1);
    EXPECT_EQ(fake_.state().copied, c.copied);
    EXPECT_EQ(m_->notice, c.notice);
    EXPECT_EQ(d_->Written(), c.written);
  }
}

TEST_F(ServicesTest, ATurnStreamsFromTheChatStreamAndIsStored) {
  fake_.Answer({"Hel", "lo"});
  Submit("hi");
  fake_.state().now += 3400ms;  // the answer takes its time
  RunTurn();
  ASSERT_EQ(fake_.Requests().size(), 1u);
  EXPECT_EQ(fake_.Requests()[0].back().Content, "hi");
  EXPECT_EQ(fake_.Requests()[0].front().Role, "system");
  ASSERT_EQ(m_->history.size(), 2u);
  EXPECT_EQ(m_->history[1].Content, "Hello");
  ASSERT_EQ(fake_.state().saved.count(m_->session_id), 1u);
  EXPECT_EQ(m_->session_id, "chat-1");
  EXPECT_EQ(fake_.state().saved[m_->session_id].Messages.size(), 2u);
  ASSERT_FALSE(d_->Printed().empty());
  EXPECT_NE(d_->Printed().back().find("3.4s"), std::string::npos) << d_->Printed().back();
}

}  // namespace
}  // namespace dovrel::repl::testing
