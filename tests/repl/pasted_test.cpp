// Pastes on the chat screen: chips sent whole as blocks, refusals that say
// why, and requests that keep the shape of what was pasted.
#include "repl/pasted.hpp"

#include <gtest/gtest.h>

#include "prompt/attachment.hpp"
#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

// Feeds pastes to the chat screen and follows them to the request the fake service receives. A
// large paste becomes a chip: the input shows a label, while the text is kept behind it and sent
// as a block after the typed words. A small one goes in as plain text and is trimmed like typed
// text, and one over a limit changes nothing but the notice. The numbered lines built here each
// end in a line break, so a text sent or recalled whole can be told from a trimmed one.
std::string Lines(int n, std::string_view indent = "") {
  std::string text;
  for (int i = 1; i <= n; ++i) text += std::string(indent) + "log line " + std::to_string(i) + "\n";
  return text;
}

// A single line loses the blanks at both ends. With several lines, blank lines in front and white
// space at the end go, but the first line's indent stays, since cutting it would shift that line
// against the rest.
TEST(TrimRequestTest, OneLineIsTrimmedABlockKeepsItsFirstIndent) {
  struct {
    std::string in, want;
  } cases[] = {
      {"  hello  ", "hello"},
      {"\n\n    def f():\n        return 1\n\n", "    def f():\n        return 1"},
      {"  a\n  b", "  a\n  b"},
      {" \t\n", ""},
      {"x\n", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(TrimRequest(c.in), c.want);
  }
}

TEST(PasteRefusalTest, SaysTheSizeAndTheLimit) {
  // The numbers are the paste's size and the limit it broke; the flag after them picks the
  // wording, bytes for an attachment and characters for the input.
  EXPECT_EQ(PasteRefusal({widget::PasteOutcome::Kind::Refused, 256000, 204800, true}),
            "paste refused: 256,000 bytes, more than the 204,800 a pasted text may have");
  EXPECT_EQ(PasteRefusal({widget::PasteOutcome::Kind::Refused, 40000, 32000, false}),
            "paste refused: 40,000 characters, more than the 32,000 the input holds");
}

using PasteScreenTest = ScreenTest;

TEST_F(PasteScreenTest, ALargePasteIsAChipSentWholeAsABlock) {
  fake_.Answer({"ok"});
  const std::string log = Lines(240);
  d_->Type("look at ");
  d_->Send(runtime::PasteMsg{log});
  EXPECT_EQ(m_->input.Value(), "look at [pasted text #1 · 240 lines]");
  EXPECT_NE(d_->View().find("[pasted text #1 · 240 lines]"), std::string::npos);
  Key("enter");
  RunTurn();
  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 1U);
  // Points into the copy held by requests, which therefore has to outlive it.
  const std::string& sent = requests[0].back().content;
  // The label stays where it was typed, and the block after it carries the same name, which ties
  // the two together.
  EXPECT_EQ(sent, "look at [pasted text #1 · 240 lines]" + prompt::AttachmentBlock("pasted text #1", log));
  EXPECT_NE(d_->Printed().front().find("📎 pasted text #1"), std::string::npos) << d_->Printed().front();
}

TEST_F(PasteScreenTest, BackspaceTakesTheWholeChip) {
  d_->Send(runtime::PasteMsg{Lines(30)});
  Key("backspace");
  EXPECT_EQ(m_->input.Value(), "");
  EXPECT_TRUE(m_->input.Chips().empty());
}

TEST_F(PasteScreenTest, PastesOverALimitAreRefusedWholeWithNothingSent) {
  struct {
    const char* name;
    widget::PasteRules rules;
    std::string paste;
    std::string notice;
  } cases[] = {
      {"over the attachment limit", DefaultPasteRules(), std::string(256000, 'x'),
       "paste refused: 256,000 bytes, more than the 204,800 a pasted text may have"},
      {"no chips, over the input's limit",
       {},
       std::string(40000, 'y'),
       "paste refused: 40,000 characters, more than the 32,000 the input holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restart builds the screen from opt_, so the rules must be set before it. Empty rules make no
    // chips, so the 40,000 characters are measured against the input's own limit.
    opt_.pastes = c.rules;
    Restart();
    d_->Type("keep me");
    d_->Send(runtime::PasteMsg{c.paste});
    EXPECT_EQ(m_->notice, c.notice);
    EXPECT_EQ(m_->input.Value(), "keep me") << "nothing of the paste went in";
    Key("enter");
    RunTurn();
    ASSERT_FALSE(fake_.Requests().empty());
    EXPECT_EQ(fake_.Requests().back().back().content, "keep me");
  }
}

TEST_F(PasteScreenTest, ASmallIndentedPasteKeepsItsFirstLinesIndent) {
  fake_.Answer({"ok"});
  d_->Send(runtime::PasteMsg{"    def f():\n        return 1\n"});
  Key("enter");
  RunTurn();
  ASSERT_EQ(fake_.Requests().size(), 1U);
  EXPECT_EQ(fake_.Requests()[0].back().content, "    def f():\n        return 1");
}

TEST_F(PasteScreenTest, ARecalledRequestKeepsItsChip) {
  fake_.Answer({"ok"});
  d_->Send(runtime::PasteMsg{Lines(15)});
  Key("enter");
  RunTurn();
  Key("up");
  // Expanded gives the text behind the chip, down to its last line break; Value would give the
  // label.
  EXPECT_EQ(m_->input.Expanded(), Lines(15));
}

}  // namespace
}  // namespace dovrel::repl::testing
