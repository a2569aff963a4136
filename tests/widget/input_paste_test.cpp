/*
 * Checks how a paste ends up: inserted as text, collapsed into a labelled chip, or refused whole.
 * Chipping builds an Input with small limits, Lines makes text with a known line count, and Paste
 * reports the outcome. Value and Marked show a chip by its label, while Expanded puts the pasted
 * text back in its place and Chips lists the chips the value holds now.
 */
#include <gtest/gtest.h>

#include "input_test_util.hpp"

namespace dovrel::widget {
namespace {

using testing::Make;
using testing::Marked;
using testing::Press;

// The last line ends in a line break too, and that adds no further line: Lines(10) counts as ten
// lines, not eleven.
std::string Lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// The limits are inclusive: 10 lines or 1,000 characters stay text, and one more collapses. Make
// sets its value before the limits are in place, so they act only on what the test does next.
Input Chipping(std::string_view marked, int char_limit = 0) {
  Input in = Make(marked);
  in.pastes = {.chip_lines = 10, .chip_chars = 1000, .max_chip_bytes = 4096};
  in.char_limit = char_limit;
  return in;
}

TEST(InputPasteTest, WhatBecomesAChip) {
  struct Case {
    std::string name;
    std::string text;
    PasteOutcome::Kind kind;
  } cases[] = {
      {"ten lines stay text", Lines(10), PasteOutcome::Kind::Inserted},
      {"eleven lines collapse", Lines(11), PasteOutcome::Kind::Collapsed},
      {"1,000 characters stay text", std::string(1000, 'x'), PasteOutcome::Kind::Inserted},
      {"1,001 characters collapse", std::string(1001, 'x'), PasteOutcome::Kind::Collapsed},
      {"over the chip limit is refused", std::string(4097, 'x'), PasteOutcome::Kind::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input in = Chipping("ab|");
    EXPECT_EQ(in.Paste(c.text).kind, c.kind);
    // A collapsed paste has to be compared through Expanded, since Value would hold the label
    // instead of the text.
    switch (c.kind) {
      case PasteOutcome::Kind::Inserted:
        EXPECT_EQ(in.Value(), "ab" + c.text);
        break;
      case PasteOutcome::Kind::Collapsed:
        EXPECT_EQ(in.Expanded(), "ab" + c.text);
        break;
      case PasteOutcome::Kind::Refused:
        EXPECT_EQ(Marked(in), "ab|");
        break;
    }
  }
}

TEST(InputPasteTest, ChipLabelsCountLinesOrCharacters) {
  Input in = Chipping("|");
  // This text is 2,052 characters long and so exceeds both limits; the label then counts lines.
  // The second paste is a single long line and is labelled by characters.
  in.Paste(Lines(240));
  in.Paste(std::string(1500, 'y'));
  EXPECT_EQ(Marked(in), "[pasted text #1 · 240 lines][pasted text #2 · 1,500 chars]|");
  const std::vector<PastedText> chips = in.Chips();
  ASSERT_EQ(chips.size(), 2U);
  EXPECT_EQ(chips[0].Name(), "pasted text #1");
  EXPECT_EQ(chips[0].text, Lines(240));
  EXPECT_EQ(chips[1].text, std::string(1500, 'y'));
}

TEST(InputPasteTest, ZeroRulesNeverCollapse) {
  // Make leaves the paste rules at their defaults, under which even 500 lines go in as text.
  Input in = Make("|");
  EXPECT_EQ(in.Paste(Lines(500)).kind, PasteOutcome::Kind::Inserted);
  EXPECT_EQ(in.Value(), Lines(500));
  EXPECT_TRUE(in.Chips().empty());
}

TEST(InputPasteTest, RefusesWholeWhatTheCharacterLimitCannotHold) {
  Input in = Make("abc|");
  in.char_limit = 10;
  // The 3 characters present and 8 new ones make 11, over the limit of 10. The outcome reports the
  // size of the paste and the full limit, not the 7 places left; the 7 characters pasted next fit
  // exactly.
  const PasteOutcome out = in.Paste("12345678");
  EXPECT_EQ(out.kind, PasteOutcome::Kind::Refused);
  EXPECT_EQ(out.size, 8U);
  EXPECT_EQ(out.limit, 10U);
  EXPECT_FALSE(out.bytes);
  EXPECT_EQ(Marked(in), "abc|");  // nothing cut in
  EXPECT_EQ(in.Paste("1234567").kind, PasteOutcome::Kind::Inserted);
  EXPECT_EQ(in.Value(), "abc1234567");

  Input big = Chipping("|");
  const PasteOutcome over = big.Paste(std::string(5000, 'z'));
  EXPECT_EQ(over.size, 5000U);
  EXPECT_EQ(over.limit, 4096U);
  // Here the chip's byte limit refused the paste, so size and limit are in bytes; above they were
  // in characters.
  EXPECT_TRUE(over.bytes);
}

// A chip is one unit for every edit: the cursor never stops inside it.
TEST(InputPasteTest, EditsTreatAChipAsOneCharacter) {
  const std::string chip = "[pasted text #1 · 11 lines]";
  struct Case {
    std::vector<std::string> keys;
    std::string after;
  } cases[] = {
      {{"backspace"}, "a |b"},
      {{"left"}, "a |" + chip + "b"},
      {{"left", "right"}, "a " + chip + "|b"},
      {{"left", "delete"}, "a |b"},
      {{"ctrl+w"}, "a |b"},
      {{"alt+b"}, "a |" + chip + "b"},
      {{"left", "x"}, "a x|" + chip + "b"},
      {{"x", "left", "left"}, "a |" + chip + "xb"},
      {{"ctrl+u"}, "|b"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& k : c.keys) trace += k + " ";
    SCOPED_TRACE(trace);
    // The paste goes in at the bar, so the keys start with the cursor between the chip and "b".
    Input in = Chipping("a |b");
    in.Paste(Lines(11));
    Press(in, c.keys);
    EXPECT_EQ(Marked(in), c.after);
    // What is left of the chip, if anything, still stands for the paste.
    EXPECT_EQ(in.Chips().size(), c.after.find(chip) == std::string::npos ? 0U : 1U);
  }
}

TEST(InputPasteTest, ARecalledLabelIsTheChipAgain) {
  Input in = Chipping("see |");
  in.Paste(Lines(12));
  const std::string sent = in.Value();
  // Reset empties the list of chips but the input still knows the pasted text, so setting the old
  // value again turns its label back into a chip.
  in.Reset();
  EXPECT_TRUE(in.Chips().empty());
  in.SetValue(sent);
  ASSERT_EQ(in.Chips().size(), 1U);
  EXPECT_EQ(in.Expanded(), "see " + Lines(12));
  in.SetValue("[pasted text #9 · 3 lines]");  // no such chip: plain text
  EXPECT_TRUE(in.Chips().empty());
}

TEST(InputPasteTest, PasteMessagesGoThroughTheSameRules) {
  Input in = Chipping("|");
  // Twenty lines are only 151 characters, so it is the line rule that collapses this message.
  in.Update(runtime::Msg(runtime::PasteMsg{Lines(20)}));
  EXPECT_EQ(in.Value(), "[pasted text #1 · 20 lines]");
}

}  // namespace
}  // namespace dovrel::widget
