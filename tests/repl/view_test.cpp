// The live region: streaming area, notice slot, input box and status line.
#include <gtest/gtest.h>

#include <regex>

#include "repl/chat_fixture.hpp"
#include "style/style.hpp"
#include "ui/welcome.hpp"

namespace dovrel::repl::testing {
namespace {

using ViewTest = ScreenTest;

// Empty pieces are kept: "a\n" gives "a" and "", and an empty text gives one empty line. The
// result therefore has at least one entry, and at(0) on it is valid.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const auto end = text.find('\n', start);
    out.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// Each line ends in a break, the last one too.
std::string Numbered(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += fmt::format("line {}\n", i);
  return out;
}

TEST_F(ViewTest, NoSizeNoScreenEvenWhileStreaming) {
  // A width of 0 means no size yet, and it outranks the streaming area.
  m_->display.w = 0;
  m_->turn.streaming = true;
  EXPECT_EQ(m_->View(), "");
}

TEST_F(ViewTest, IdleScreenIsInputBoxAndStatusLine) {
  const auto lines = Lines(Plain(m_->View()));
  // Top border, input line, bottom border and status line. The 76 dashes and two corners make 78
  // columns, the same as the input line.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(
      lines[0], "╭" + [] {
        std::string r;
        for (int i = 0; i < 76; ++i) r += "─";
        return r;
      }() + "╮");
  EXPECT_TRUE(lines[1].starts_with("│ ❯ Ask anything  ·  / for commands  ·  @ to attach a file")) << lines[1];
  // Measured in columns, since the box signs take several bytes each.
  EXPECT_EQ(style::StringWidth(lines[1]), 78);
  EXPECT_TRUE(lines[3].starts_with(" demo-chat  │  PRO  │  ")) << lines[3];
}

TEST_F(ViewTest, LiveAnswerKeepsTheLastLinesOfItsBudget) {
  struct Case {
    int h;
    int shown;
    int first;
  } cases[] = {{30, 22, 19}, {11, 40, 1}, {12, 4, 37}, {13, 5, 36}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.h);
    m_->display.h = c.h;
    m_->turn.streaming = true;
    m_->turn.live = Numbered(40);
    const auto lines = Lines(LiveView());
    // One more for the header line above the answer. The break that ends Numbered's text adds no
    // empty line.
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.shown) + 1);
    EXPECT_TRUE(lines[0].starts_with("◆ demo-chat  ")) << lines[0];
    EXPECT_EQ(lines[1], fmt::format("line {}", c.first));
    EXPECT_EQ(lines.back(), "line 40");
  }
}

TEST_F(ViewTest, WaitingLineAnimatesWithTheFrame) {
  // Started at the screen's own time, so the elapsed time stays at 0.0s whatever the frame.
  m_->turn.started = m_->display.now;
  struct Case {
    std::int64_t frame;
    // Frames 0 and 90 share the spinner sign and the phrase but not the dots, so the dots run at a
    // pace of their own.
    std::string expected;
  } cases[] = {
      {0, "\n  ⠋ decrypting context  0.0s  esc to stop"},
      {47, "\n  ⠧ spinning up cores...  0.0s  esc to stop"},
      {90, "\n  ⠋ decrypting context..  0.0s  esc to stop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    m_->display.frame = c.frame;
    EXPECT_EQ(LiveView(), c.expected);
  }
  m_->display.frame = 47;
  // Once there is reasoning, its length takes the place of the phrase while the spinner goes on:
  // 2500 characters read as 2.5k.
  m_->turn.reasoning = std::string(2500, 'r');
  EXPECT_EQ(LiveView(), "\n  ⠧ reasoning · 2.5k chars  0.0s  esc to stop");
}

TEST_F(ViewTest, ElapsedTimeHasOneDecimal) {
  m_->turn.started = m_->display.now - 3400ms;
  m_->turn.live = "text";
  EXPECT_TRUE(LiveView().starts_with("◆ demo-chat  ⠋  3.4s\n")) << LiveView();
  // The difference is now -300ms, which is shown as zero rather than as a negative time.
  m_->display.now = m_->turn.started - 300ms;  // a frame's time trailing the start
  EXPECT_TRUE(LiveView().starts_with("◆ demo-chat  ⠋  0.0s\n")) << LiveView();
}

// The right part is shown whole or not at all. At 20 columns the opening of the left part alone
// takes 23, and it is still kept.
TEST_F(ViewTest, StatusLineFillsTheWidthOrDropsItsRightPart) {
  struct Case {
    int w;
    bool right;
  } cases[] = {{120, true}, {100, true}, {50, false}, {20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    m_->display.w = c.w;
    const std::string bar = m_->StatusBar();
    EXPECT_EQ(bar.find("F2 menu · F3 models") != std::string::npos, c.right) << bar;
    EXPECT_TRUE(bar.starts_with(" demo-chat  │  PRO  │  ")) << "the left part is never cut";
    if (c.right) {
      // The gap between the parts grows to fill the line to 2 columns short of the window: 118 at
      // 120.
      EXPECT_EQ(style::StringWidth(bar), c.w - 2);
      EXPECT_TRUE(bar.ends_with(ui::ShortPath(opt_.cwd, 28) + " "));
    }
  }
}

TEST_F(ViewTest, TokenSegmentOnlyWithTokens) {
  EXPECT_EQ(m_->StatusBar().find("tok"), std::string::npos);
  EXPECT_EQ(m_->StatusBar().find("⇅"), std::string::npos);
  // Zero tokens give no segment at all; 1234 is shortened to one decimal.
  m_->account.session_tokens = 1234;
  EXPECT_NE(m_->StatusBar().find("  │  ⇅ 1.2k tok"), std::string::npos) << m_->StatusBar();
}

TEST_F(ViewTest, CountdownAndNoticeShareOneSlot) {
  m_->notice = "✓ something";
  EXPECT_EQ(Lines(m_->View()).at(0), "  ✓ something");

  // The notice stays set through the whole test; a running countdown only covers it, which is why
  // it can return below.
  m_->turn.retry_until = m_->display.now + 5s;
  std::string screen = m_->View();
  EXPECT_EQ(screen.find("something"), std::string::npos) << "the countdown wins";
  EXPECT_TRUE(screen.starts_with("  ⏳ rate limit  ")) << screen;

  m_->turn.retry_until = m_->display.now - 1ms;
  EXPECT_EQ(Lines(m_->View()).at(0), "  ✓ something") << "the notice comes back";
}

TEST_F(ViewTest, StreamingAreaComesFirstAndKeepsTheInputBox) {
  m_->turn.streaming = true;
  m_->turn.started = m_->display.now;
  m_->notice = "note";
  const auto lines = Lines(m_->View());
  ASSERT_GE(lines.size(), 6u);
  // The waiting line starts with a line break of its own, which leaves this first line empty.
  EXPECT_EQ(lines[0], "");
  EXPECT_TRUE(lines[1].starts_with("  ⠋ ")) << lines[1];
  EXPECT_EQ(lines[2], "  note");
  EXPECT_TRUE(lines[3].starts_with("╭"));
  EXPECT_TRUE(lines.back().starts_with(" demo-chat"));
}

TEST_F(ViewTest, AnOpenMenuReplacesTheInputBox) {
  OpenMenu();
  EXPECT_NE(m_->View().find(MenuView()), std::string::npos);
  // InputBox() can still draw the box by itself, so its absence shows that the view chose the menu
  // instead.
  EXPECT_EQ(m_->View().find(InputBox()), std::string::npos);
  EXPECT_EQ(m_->View().find("Ask anything"), std::string::npos);
}

TEST_F(ViewTest, InputBorderDimsWhileBusy) {
  // The profile is shared by the whole process, so it is put back at the end or later tests would
  // draw in true colour.
  const auto previous = style::CurrentProfile();
  style::SetProfile(style::Profile::TrueColor);
  const auto& theme = m_->display.s.theme;
  // Draws the box anew on each call and keeps what stands before its first corner, which is where
  // the border's colour sequence is.
  const auto border_colour = [&] {
    const std::string box = InputBox();
    const auto corner = box.find("╭");
    return box.substr(0, corner);
  };
  EXPECT_NE(border_colour().find(style::ForegroundSequence(theme.secondary, style::Profile::TrueColor)),
            std::string::npos);
  // Either flag alone has to dim the border, so each is switched off again before the next is
  // tried.
  for (bool* busy : {&m_->turn.streaming, &m_->compaction.running}) {
    *busy = true;
    EXPECT_NE(border_colour().find(style::ForegroundSequence(theme.subtle, style::Profile::TrueColor)),
              std::string::npos);
    *busy = false;
  }
  style::SetProfile(previous);
}

}  // namespace
}  // namespace dovrel::repl::testing
