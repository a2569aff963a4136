// Plain mode of the chat screen on the fakes: the view is the line being
// typed, and everything else is printed once, as lines.
#include "repl/plain.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

// Runs the chat screen in plain mode and checks the two places its text can go: the view, which
// holds just the line being typed, and the printed output, which is only added to. Setup fills the
// options with three models and restarts the screen on them, so a test starts at the "you: "
// prompt with demo-chat active. Tests then type, press keys or submit, and look for whole lines in
// the printed text with styling removed. Menus, notices, status and cards all arrive as such
// lines, and a menu changes the prompt to a choice by number.
class PlainTest : public ScreenTest {
 protected:
  void SetUp() override {
    // Replaces every option, so it has to come before the settings below, and Restart after them
    // all, since the screen is built from opt_.
    opt_ = ScreenOptions(std::string(kCwd));
    opt_.services = fake_.Make();
    opt_.plain = true;
    opt_.models = {
        {"demo-chat", "Fast chat", 128000, 1, "free", true, true},
        {"deep-think", "Reasoning", 200000, 1, "free", true, true},
        {"big-brain", "Largest", 1500000, 2.5, "max", false, true},
    };
    Restart();
  }
  /// Everything printed so far, styling removed, one entry per line.
  std::vector<std::string> PrintedLines() const {
    std::vector<std::string> lines;
    for (const std::string& text : d_->Printed()) {
      std::string_view rest = text;
      // Splits at line breaks and keeps empty pieces: "a\n\nb" gives "a", "" and "b", and a text
      // ending in a break adds an empty last entry. Without a further break, substr takes all that
      // is left and the loop ends.
      for (;;) {
        const auto nl = rest.find('\n');
        lines.push_back(Plain(rest.substr(0, nl)));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
      }
    }
    return lines;
  }
  bool Printed(std::string_view line) const {
    // Kept in a variable because find returns an iterator into it; a temporary would be gone
    // before the comparison.
    const auto lines = PrintedLines();
    return std::ranges::find(lines, line) != lines.end();
  }
};

TEST_F(PlainTest, TheViewIsTheLineBeingTyped) {
  EXPECT_EQ(Plain(d_->View()), "you: ");
  m_->input.SetValue("hello\tthere");  // as a paste leaves it
  EXPECT_EQ(Plain(d_->View()), "you: hello    there") << "a tab shows as spaces";
  EXPECT_EQ(d_->View().find("─"), std::string::npos) << "no box around the input";
  EXPECT_EQ(d_->View().find("F2 menu"), std::string::npos) << "no status line in the view";
}

TEST_F(PlainTest, ATurnPrintsTheRequestOnceTheWaitingLineAndTheLabelledAnswer) {
  fake_.Answer({"Hello ", "there.\n\nSecond block."});
  Submit("hi");
  EXPECT_EQ(Plain(d_->View()), "") << "no live region while the answer streams";
  RunTurn();
  // Moves the clock on by three frames before reading, so that output waiting for a frame is in
  // the list too.
  for (int i = 0; i < 3; ++i) d_->Advance(kFramePeriod);
  const std::vector<std::string> lines = PrintedLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::ranges::count(lines, "you: hi"), 1) << "the echo is the line as typed, once";
  const auto you = std::ranges::find(lines, "you: hi");
  ASSERT_NE(you, lines.end());
  // Counting cannot show order, so the neighbours of the echo are checked: the waiting line
  // directly after it, then the answer's label.
  EXPECT_EQ(*(you + 1), "waiting for the answer");
  EXPECT_TRUE((you + 2)->starts_with("dovrel:")) << *(you + 2);
  EXPECT_EQ(std::ranges::count(lines, "waiting for the answer"), 1);
  EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& l) { return l.find("Second block.") != l.npos; }));
  EXPECT_EQ(Plain(d_->View()), "you: ");
  for (const std::string& text : d_->Printed()) {
    EXPECT_EQ(text.find("◆"), std::string::npos) << text;
    EXPECT_EQ(text.find("❯"), std::string::npos) << text;
  }
}

TEST_F(PlainTest, APickerIsANumberedListChosenByNumber) {
  Submit("/model");
  EXPECT_TRUE(Printed("you: /model")) << "the command line stays as typed";
  EXPECT_TRUE(Printed("Choose a model"));
  // Rows count from 1 in the order of opt_.models. 128000 is shortened to 128k and 1500000 to
  // 1.5M, and the model in use is marked.
  EXPECT_TRUE(Printed("  1. demo-chat · Fast chat · 1x · 128k ctx · ● active"));
  EXPECT_TRUE(Printed("  3. big-brain · Largest · 2.5x · 1.5M ctx · MAX"));
  EXPECT_EQ(Plain(d_->View()), "choose 1-3: ");
  // A digit only fills the prompt; the model changes on enter.
  d_->Type("2");
  EXPECT_EQ(Plain(d_->View()), "choose 1-3: 2");
  Key("enter");
  EXPECT_FALSE(m_->menus.IsOpen());
  EXPECT_EQ(m_->chat.model_name, "deep-think");
  EXPECT_TRUE(Printed("choose 1-3: 2")) << "the number typed stays";
  EXPECT_TRUE(Printed("✓ switched to deep-think")) << "the notice is printed, once";
  EXPECT_TRUE(m_->notice.empty());
  EXPECT_EQ(Plain(d_->View()), "you: ");
}

TEST_F(PlainTest, NumberKeys) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // typed text, or named keys in brackets
    bool open;                      // the menu is still open after them
    std::string model;              // the model then
  };
  const Case cases[] = {
      {"enter alone goes back", {"[enter]"}, false, "demo-chat"},
      {"esc goes back", {"2", "[esc]"}, false, "demo-chat"},
      {"a number out of the list is refused", {"7", "[enter]"}, true, "demo-chat"},
      {"zero is not a row", {"0", "[enter]"}, true, "demo-chat"},
      {"backspace takes the last digit back", {"2", "3", "[backspace]", "[enter]"}, false, "deep-think"},
      {"letters are not taken", {"x", "2", "[enter]"}, false, "deep-think"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed for each case, as the one before may have left the menu open, a number typed or
    // another model chosen.
    Restart();
    Submit("/model");
    for (const std::string& k : c.keys) {
      if (k.starts_with('[')) {
        // Drops the brackets: "[enter]" has 7 characters, so 5 are taken from position 1.
        Key(k.substr(1, k.size() - 2));
      } else {
        d_->Type(k);
      }
    }
    EXPECT_EQ(m_->menus.IsOpen(), c.open);
    EXPECT_EQ(m_->chat.model_name, c.model);
  }
  EXPECT_EQ(Plain(d_->View()), "you: ");
}

TEST_F(PlainTest, ARefusedNumberSaysWhichOnesThereAre) {
  Submit("/model");
  d_->Type("9");
  Key("enter");
  EXPECT_TRUE(Printed("no row 9: choose 1 to 3"));
  // The refused number is gone from the prompt while the menu stays open, so the next digit starts
  // a new choice.
  EXPECT_EQ(Plain(d_->View()), "choose 1-3: ");
}

TEST_F(PlainTest, StatusIsPrintedOnlyWhenAskedFor) {
  // Also the index of the next text printed, which is how the status from f4 is found again at the
  // end.
  const size_t before = d_->Printed().size();
  d_->Type("abc");
  EXPECT_EQ(d_->Printed().size(), before) << "keys print nothing";
  Key("f4");
  ASSERT_EQ(d_->Printed().size(), before + 1);
  EXPECT_EQ(Plain(d_->Printed().back()), "status: model demo-chat · plan PRO · credits 10 / 100 · /home/ada/project");
  // Empties the input first, or the command would be added to the "abc" still there.
  Key("ctrl+u");
  Submit("/status");
  EXPECT_EQ(Plain(d_->Printed().back()), Plain(d_->Printed()[before]));
}

TEST_F(PlainTest, ANoticeIsPrintedEachTimeItIsSaid) {
  Submit("/nope");
  Submit("/nope");
  EXPECT_EQ(std::ranges::count(PrintedLines(), "unknown command /nope · type / to see all"), 2);
}

TEST_F(PlainTest, CardsHaveNoBorder) {
  Submit("/help");
  ASSERT_FALSE(d_->Printed().empty());
  const std::string& card = d_->Printed().back();
  // Finding a command of the list first proves this is the help card, so the missing border below
  // means something.
  EXPECT_NE(card.find("/status"), std::string::npos);
  for (const char* box : {"╭", "─", "│", "╯"}) EXPECT_EQ(card.find(box), std::string::npos) << box;
}

TEST_F(PlainTest, TheHistorySearchSaysWhatItFound) {
  Submit("/status");
  // The newer entry does not contain "sta", so the search has to go past it to reach /status.
  Submit("/version");
  Key("ctrl+r");
  d_->Type("sta");
  EXPECT_EQ(Plain(d_->View()), "search: sta -> /status");
  d_->Type("x");
  EXPECT_EQ(Plain(d_->View()), "search: stax -> no match");
}

TEST_F(PlainTest, ThePaletteStaysAway) {
  d_->Type("/he");
  // With no entries, enter has nothing highlighted to run, so "/he" is sent as typed and refused
  // instead of becoming /help.
  EXPECT_TRUE(m_->palette.entries.empty());
  Key("enter");
  EXPECT_TRUE(Printed("unknown command /he · type / to see all")) << "enter sends what was typed";
}

}  // namespace
}  // namespace dovrel::repl::testing
