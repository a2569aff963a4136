// The chat screen's key bindings while idle: quitting, history, line breaks.
#include <gtest/gtest.h>

#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

using KeysTest = ScreenTest;

// Sends keys to an idle screen and checks the input, the notice, the quit request and the place in
// the history. What ctrl+c does depends on the input: with text in it the text is cleared, and
// when it is empty the first press arms and a second within two seconds quits. The history
// position runs from 0 to the number of entries, the last value meaning that no entry is being
// shown.
TEST_F(KeysTest, DoubleCtrlCWithinTwoSecondsQuits) {
  Key("ctrl+c");
  EXPECT_EQ(m_->notice, "press ctrl+c again to exit");
  EXPECT_FALSE(d_->QuitRequested());
  Key("ctrl+c");
  EXPECT_TRUE(d_->QuitRequested());
}

TEST_F(KeysTest, DoubleCtrlCArming) {
  struct Case {
    const char* name;
    std::function<void()> between;
    bool quits;
  } cases[] = {
      {"a typed character disarms",
       [this] {
         // The character is erased again because the second ctrl+c must meet an empty input; with
         // text left it would clear that instead of testing the arming.
         d_->Type("x");
         Key("backspace");
       },
       false},
      {"more than two seconds re-arm only", [this] { fake_.SharedState().now += 2100ms; }, false},
      {"enter keeps it armed", [this] { Key("enter"); }, true},
      {"esc keeps it armed", [this] { Key("esc"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Key("ctrl+c");
    c.between();
    // Cleared so that the notice checked below can only come from the second press.
    m_->notice.clear();
    Key("ctrl+c");
    EXPECT_EQ(d_->QuitRequested(), c.quits);
    if (!c.quits) {
      EXPECT_EQ(m_->notice, "press ctrl+c again to exit") << "the press arms again";
    }
  }
}

TEST_F(KeysTest, CtrlCWithTextOnlyClearsIt) {
  Key("ctrl+c");  // armed
  // Two spaces and a line break: an input that looks empty but is not, so the next ctrl+c clears
  // it.
  d_->Type("  ");
  d_->Send(runtime::KeyMsg{"ctrl+j", "", false});
  ASSERT_EQ(m_->input.Height(), 2);
  Key("ctrl+c");
  EXPECT_EQ(m_->input.Value(), "");
  EXPECT_EQ(m_->input.Height(), 1);
  EXPECT_FALSE(d_->QuitRequested()) << "blanks count as text";
}

TEST_F(KeysTest, EscWhileIdleDoesNothing) {
  d_->Type("draft");
  Key("esc");
  EXPECT_EQ(m_->input.Value(), "draft");
  EXPECT_EQ(m_->notice, "");
}

TEST_F(KeysTest, LineBreakKeysGrowTheBoxUpToEightRows) {
  d_->Type("a");
  Key("alt+enter");
  d_->Type("b");
  EXPECT_EQ(m_->input.Value(), "a\nb");
  EXPECT_EQ(m_->input.Height(), 2);
  // Two lines plus nine breaks make eleven; the box stops growing at eight rows while the text
  // goes on.
  for (int i = 0; i < 9; ++i) Key("ctrl+j");
  EXPECT_EQ(m_->input.LineCount(), 11);
  EXPECT_EQ(m_->input.Height(), 8);
  Key("tab");
  EXPECT_EQ(m_->input.LineCount(), 11) << "tab inserts nothing";
}

TEST_F(KeysTest, HistoryBrowsing) {
  m_->typing.history.entries = {"first", "second"};
  // One past the newest entry, where a fresh input stands. Up goes to 1 and 0 and stays there;
  // down returns to 2, which empties the input, and stays there too.
  m_->typing.history.pos = 2;
  struct Step {
    const char* key;
    const char* value;
    int pos;
  } steps[] = {
      {"up", "second", 1},   {"up", "first", 0}, {"up", "first", 0},
      {"down", "second", 1}, {"down", "", 2},    {"down", "", 2},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.key << " -> " << s.value);
    Key(s.key);
    EXPECT_EQ(m_->input.Value(), s.value);
    EXPECT_EQ(m_->typing.history.pos, s.pos);
    EXPECT_EQ(m_->input.Cursor(), m_->input.Value().size());
  }
}

TEST_F(KeysTest, UpInsideAMultiLineInputMovesTheCursor) {
  m_->typing.history.entries = {"old"};
  m_->typing.history.pos = 1;
  d_->Type("one");
  Key("alt+enter");
  d_->Type("two");
  // The cursor is on the second line, so up has a line to go to and the history is left alone.
  Key("up");
  EXPECT_EQ(m_->input.Value(), "one\ntwo");
  EXPECT_EQ(m_->input.Line(), 0);
  EXPECT_EQ(m_->typing.history.pos, 1);
}

TEST_F(KeysTest, ArrowsWithoutHistoryGoToTheInput) {
  d_->Type("abc");
  Key("up");
  EXPECT_EQ(m_->input.Value(), "abc");
  EXPECT_EQ(m_->typing.history.pos, 0);
}

TEST_F(KeysTest, AcceptedInputsJoinTheHistoryAndBrowsingStartsFromTheNewest) {
  Submit("/exit-not");  // unknown commands are accepted inputs too
  Submit("/nope");
  EXPECT_EQ(m_->typing.history.entries, (std::vector<std::string>{"/exit-not", "/nope"}));
  EXPECT_EQ(m_->typing.history.pos, 2);
  Key("up");
  EXPECT_EQ(m_->input.Value(), "/nope");
}

TEST_F(KeysTest, AnOpenMenuTakesEveryKey) {
  OpenMenu();
  d_->Type("h");
  EXPECT_EQ(m_->input.Value(), "");
}

}  // namespace
}  // namespace dovrel::repl::testing
