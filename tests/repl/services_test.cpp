// The screen through its services, with fakes: a copy to the clipboard runs
// off the update loop and reports back, a turn's answer reaches the store.
// And the real services as `RealServices` wires them: the service's
// catalogue, usage and sign-out over HTTP, the platform clipboard's failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/terminal_info.hpp"
#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

using ServicesTest = ScreenTest;

// Each case submits one command, checks that nothing has happened yet, then lets the queued job
// run. The terminal only gets the text when the clipboard fails and standard output is a terminal:
// the first case has a terminal but a working clipboard, so nothing is written; the last has both
// and still reports success.
TEST_F(ServicesTest, CopyRunsOffTheLoopAndItsEndBecomesTheNotice) {
  // Two fenced blocks of one and two lines. Without a number "/copy code" takes the last block,
  // and numbers count from 1. The copied text has neither the fences nor the final newline.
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
    // Emptied by hand so that the copies of one case are not counted in the next.
    fake_.SharedState().copied.clear();
    fake_.SharedState().copy_error = c.fails;
    fake_.SharedState().terminal_copies = c.terminal;
    m_->chat.history = {{"user", "how?"}, {"assistant", answer}};
    Submit(c.line);
    EXPECT_TRUE(fake_.SharedState().copied.empty()) << "nothing is copied on the update loop";
    EXPECT_EQ(m_->notice, "");
    // Exactly one job was queued. The notice and the terminal write come from its result, so they
    // can be checked only after this.
    ASSERT_EQ(d_->RunPending(), 1);
    EXPECT_EQ(fake_.SharedState().copied, c.copied);
    EXPECT_EQ(m_->notice, c.notice);
    EXPECT_EQ(d_->Written(), c.written);
  }
}

TEST_F(ServicesTest, ATurnStreamsFromTheChatStreamAndIsStored) {
  fake_.Answer({"Hel", "lo"});
  Submit("hi");
  // Moved between submitting and running the turn, so the fake clock measures 3.4 s from request
  // to answer, the figure looked for in the printed text.
  fake_.SharedState().now += 3400ms;  // the answer takes its time
  RunTurn();
  ASSERT_EQ(fake_.Requests().size(), 1u);
  EXPECT_EQ(fake_.Requests()[0].back().content, "hi");
  // The system message is added to the request only; the history below holds just the request and
  // its answer.
  EXPECT_EQ(fake_.Requests()[0].front().role, "system");
  ASSERT_EQ(m_->chat.history.size(), 2u);
  EXPECT_EQ(m_->chat.history[1].content, "Hello");
  ASSERT_EQ(fake_.SharedState().saved.count(m_->chat.session_id), 1u);
  EXPECT_EQ(m_->chat.session_id, "chat-1");
  EXPECT_EQ(fake_.SharedState().saved[m_->chat.session_id].messages.size(), 2u);
  ASSERT_FALSE(d_->Printed().empty());
  EXPECT_NE(d_->Printed().back().find("3.4s"), std::string::npos) << d_->Printed().back();
}

using RealServicesTest = ChatTest;

TEST_F(RealServicesTest, CatalogueUsageAndSignOutComeFromTheService) {
  svc_.Handle("GET", "/v1/models",
              client::testing::Reply(200, R"([{"alias":"a1","description":"d","context_window":1000,
                 "cost_multiplier":1,"min_plan":"free","allowed":true,"available":true}])"));
  // The key starts the request and RunPending finishes it, so the reply must be in place before
  // the key is pressed.
  Key("f3");
  d_->RunPending();
  ASSERT_TRUE(m_->menus.open.has_value());
  ASSERT_EQ(m_->opt.models.size(), 1u);
  EXPECT_EQ(m_->opt.models[0].alias, "a1");
  Key("esc");

  svc_.Handle("GET", "/v1/me/usage",
              client::testing::Reply(200, R"({"plan":"pro","period":"2026-12","credits_used":850,"credits_total":1000,)"
                                          R"("credits_remaining":150,"resets_at":"2027-01-01T12:00:00Z","rpm":60})"));
  Submit("/usage");
  d_->RunPending();
  EXPECT_EQ(m_->account.usage.credits_used, 850);
  EXPECT_EQ(m_->account.usage.period, "2026-12");

  svc_.Handle("GET", "/v1/me/usage", client::testing::Reply(503, ErrorBody("down", "try later")));
  Submit("/usage");
  d_->RunPending();
  EXPECT_TRUE(m_->notice.starts_with("✗ ")) << m_->notice;
  // The failed refresh keeps the figures of the last good one instead of clearing them.
  EXPECT_EQ(m_->account.usage.credits_used, 850);

  svc_.Handle("POST", "/v1/auth/logout", client::testing::Reply(204, ""));
  Submit("/logout");
  d_->RunPending();
  EXPECT_TRUE(d_->QuitRequested());
  EXPECT_EQ(svc_.Count("/v1/auth/logout"), 1);
}

TEST_F(RealServicesTest, ACopyFailureNamesTheClipboard) {
  // With a terminal on descriptor 1 the failure would be hidden by the fallback and no error
  // notice would appear.
  if (platform::IsTerminal(1)) GTEST_SKIP() << "stdout is a terminal: OSC 52 would take the text";
  SetEnv("DISPLAY", ":5");
  SetEnv("PATH", Home() + "/bin:/usr/bin:/bin");
  Write(Home() + "/bin/xclip", "#!/bin/sh\ncat >/dev/null; exit 2\n");
  ::chmod((Home() + "/bin/xclip").c_str(), 0755);
  m_->chat.history = {{"user", "q"}, {"assistant", "last"}};
  Submit("/copy");
  d_->RunPending();
  EXPECT_EQ(m_->notice, "✗ clipboard: xclip: exit status 2");
}

}  // namespace
}  // namespace dovrel::repl::testing
