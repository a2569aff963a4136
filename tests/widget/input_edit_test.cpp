/*
 * Checks editing and cursor movement by writing the cursor into the text as "|". Most tests are
 * tables run through RunEdits, which builds an input with Make, sends the keys with Press and
 * compares Marked with the expected text. The later tests drive one Input directly, because they
 * change its key bindings, focus or character limit, or call its value methods. In those, every
 * step starts from the state the step before left behind.
 */
#include <gtest/gtest.h>

#include "input_test_util.hpp"

namespace dovrel::widget {
namespace {

using testing::Make;
using testing::Marked;
using testing::Press;

// Only the state after the last key is compared, so a case with several keys does not show which
// of them went wrong.
struct EditCase {
  std::string before;
  std::vector<std::string> keys;
  std::string after;
};

// Each case gets a fresh Input, so a goal column or cursor from one case cannot leak into the
// next.
void RunEdits(const std::vector<EditCase>& cases, int width = 40) {
  for (const auto& c : cases) {
    std::string trace = c.before + " :";
    for (const auto& k : c.keys) trace += " " + k;
    SCOPED_TRACE(trace);
    Input in = Make(c.before, width);
    Press(in, c.keys);
    EXPECT_EQ(Marked(in), c.after);
  }
}

// Next to a line break, backspace and delete remove the break and join the lines. At the very
// start or end of the value they change nothing.
TEST(InputEditTest, InsertAndDeleteCharacters) {
  RunEdits({
      {"|", {"h", "i"}, "hi|"},
      {"he|lo", {"l"}, "hel|lo"},
      {"ab|", {" ", "c"}, "ab c|"},
      {"he|llo", {"backspace"}, "h|llo"},
      {"|hello", {"backspace"}, "|hello"},
      {"ab\n|cd", {"backspace"}, "ab|cd"},
      {"he|llo", {"delete"}, "he|lo"},
      {"ab|\ncd", {"delete"}, "ab|cd"},
      {"abc|", {"delete"}, "abc|"},
      {"ab|", {"ctrl+h"}, "a|"},
      {"a|b", {"ctrl+d"}, "a|"},
      {"ab|", {"enter", "c"}, "ab\nc|"},
      {"ab|", {"alt+x", "ctrl+z", "f5"}, "ab|"},  // unbound keys change nothing
  });
}

// One key press crosses or deletes a whole cluster, however many code points it has. The four
// regional indicators pair up from the start into two flags, so one left from the end stops
// between the second and the third indicator.
TEST(InputEditTest, MovesByGraphemeCluster) {
  const std::string accent = "e\u0301";
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const std::string thumb = "\U0001F44D\U0001F3FD";
  const std::string flags = "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7";
  RunEdits({
      {"a" + accent + "|b", {"left"}, "a|" + accent + "b"},
      {"a|" + accent + "b", {"right"}, "a" + accent + "|b"},
      {"|" + family + "x", {"right"}, family + "|x"},
      {"x" + thumb + "|", {"backspace"}, "x|"},
      {"|" + thumb + "x", {"delete"}, "|x"},
      {flags + "|", {"left"}, "\U0001F1E9\U0001F1EA|\U0001F1EB\U0001F1F7"},
      {"世|界", {"right", "right"}, "世界|"},
      {"ab|\ncd", {"right"}, "ab\n|cd"},
      {"ab\n|cd", {"left"}, "ab|\ncd"},
      {"|ab", {"left"}, "|ab"},
      {"ab|", {"right"}, "ab|"},
  });
}

// Moving right stops at the end of a word and moving left at its start, so "a  b" gives "a|  b"
// one way and "a  |b" the other. Blanks and line breaks on the way are skipped.
TEST(InputEditTest, MovesByWord) {
  RunEdits({
      {"|foo bar", {"alt+right"}, "foo| bar"},
      {"|foo bar", {"alt+right", "ctrl+right"}, "foo bar|"},
      {"foo bar|", {"ctrl+left"}, "foo |bar"},
      {"foo bar|", {"alt+left", "alt+left"}, "|foo bar"},
      {"foo\n|bar", {"alt+left"}, "|foo\nbar"},
      {"foo|\n  bar", {"alt+right"}, "foo\n  bar|"},
      {"a  b|", {"alt+b"}, "a  |b"},
      {"|a  b", {"alt+f"}, "a|  b"},
  });
}

TEST(InputEditTest, LineStartAndEnd) {
  RunEdits({
      {"ab\ncd|ef", {"home"}, "ab\n|cdef"},
      {"ab\ncd|ef", {"ctrl+a"}, "ab\n|cdef"},
      {"ab\nc|d\nef", {"end"}, "ab\ncd|\nef"},
      {"ab\nc|d\nef", {"ctrl+e"}, "ab\ncd|\nef"},
      {"ab\nc|d", {"ctrl+home"}, "|ab\ncd"},
      {"a|b\ncd", {"ctrl+end"}, "ab\ncd|"},
  });
}

// ctrl+u and ctrl+k stay within the current line: at a line start ctrl+u does nothing, while
// ctrl+w removes the line break there.
TEST(InputEditTest, DeletesWordsAndKills) {
  RunEdits({
      {"foo bar  |", {"ctrl+w"}, "foo |"},
      {"foo ba|r", {"alt+backspace"}, "foo |r"},
      {"foo\n|bar", {"ctrl+w"}, "foo|bar"},  // at a line start it joins the lines
      {"foo\n  b|ar", {"ctrl+w"}, "foo\n  |ar"},
      {"foo\n  |bar", {"ctrl+w"}, "foo\n|bar"},  // blanks only: stops at the line start
      {"f|oo bar", {"alt+d"}, "f| bar"},
      {"foo|\nbar", {"alt+delete"}, "foo|bar"},
      {"ab\ncd|ef", {"ctrl+u"}, "ab\n|ef"},
      {"ab\ncd|ef\ngh", {"ctrl+k"}, "ab\ncd|\ngh"},
      {"ab\n|cd", {"ctrl+u"}, "ab\n|cd"},
  });
}

// The goal is a column in cells that outlives shorter rows: from column 5, down stops at column 2
// of "ab", and a second down returns to column 5. Wide characters count as two cells, so the end
// of "世界" is column 4 and lands before the "e" of "abcdef".
TEST(InputEditTest, UpAndDownKeepTheGoalColumn) {
  RunEdits({
      {"abcde|f\nab\nabcdef", {"down"}, "abcdef\nab|\nabcdef"},
      {"abcde|f\nab\nabcdef", {"down", "down"}, "abcdef\nab\nabcde|f"},
      {"abcdef\nab\nabc|def", {"up", "up"}, "abc|def\nab\nabcdef"},
      {"ab|c\ndef", {"up"}, "ab|c\ndef"},                  // already on the first row
      {"abc\nd|ef", {"down"}, "abc\nd|ef"},                // already on the last row
      {"ab|c\ndef", {"down", "left", "up"}, "a|bc\ndef"},  // a sideways move resets the goal
      {"世界|x\nabcdef", {"down"}, "世界x\nabcd|ef"},
  });
}

// From column 3 of the row "foo", up lands at offset 6 + 3 = 9, inside "world". ctrl+e works on
// the whole line instead, so it passes the wrapped rows and goes to the end of "foo".
TEST(InputEditTest, UpAndDownWalkSoftWrappedRows) {
  // Width 10 with the "> " prompt leaves 7 text cells: rows "hello ", "world ", "foo".
  RunEdits(
      {
          {"hello world foo|", {"up"}, "hello wor|ld foo"},
          {"hello world foo|", {"up", "up"}, "hel|lo world foo"},
          {"hel|lo world foo", {"down", "down"}, "hello world foo|"},
          {"hello |world foo", {"ctrl+e"}, "hello world foo|"},
      },
      10);
}

TEST(InputEditTest, InsertNewlineKeysAreConfigurable) {
  Input in = Make("ab|");
  // Assigning the list replaces the default binding, so a plain enter no longer inserts anything.
  in.keys.insert_newline = {"alt+enter", "ctrl+j"};
  Press(in, {"enter"});
  EXPECT_EQ(Marked(in), "ab|");
  Press(in, {"alt+enter", "c", "ctrl+j", "d"});
  EXPECT_EQ(Marked(in), "ab\nc\nd|");
  EXPECT_EQ(in.LineCount(), 3);
  // Line() counts from zero, so the last of three lines is 2.
  EXPECT_EQ(in.Line(), 2);
}

TEST(InputEditTest, BlurredInputIgnoresKeysAndPastes) {
  Input in = Make("ab|");
  in.Blur();
  EXPECT_FALSE(in.Focused());
  Press(in, {"c", "backspace", "home"});
  in.Update(runtime::Msg(runtime::PasteMsg{"xyz"}));
  EXPECT_EQ(Marked(in), "ab|");
  in.Focus();
  Press(in, {"c"});
  EXPECT_EQ(Marked(in), "abc|");
}

TEST(InputEditTest, CharacterLimitCountsCodePointsAndLineBreaks) {
  Input in = Make("");
  in.char_limit = 5;
  // "abc", the line break and "d" use up all five places, so "e" and "f" are dropped. The "世"
  // typed later takes three bytes but only one place.
  Press(in, {"a", "b", "c", "enter", "d", "e", "f"});
  EXPECT_EQ(in.Value(), "abc\nd");
  EXPECT_EQ(in.Length(), 5u);
  Press(in, {"backspace", "世"});
  EXPECT_EQ(in.Value(), "abc\n世");

  // SetValue cuts a value that is too long instead of refusing it.
  in.SetValue("0123456789");
  EXPECT_EQ(Marked(in), "01234|");
}

TEST(InputEditTest, LimitNeverSplitsACluster) {
  Input in = Make("ab|");
  in.char_limit = 4;
  // The thumbs-up with skin tone is two code points: only one is left after "ab" + "c".
  in.InsertString("c\U0001F44D\U0001F3FDd");
  // Insertion stops at the first cluster that does not fit: "d" would still fit as the fourth code
  // point, but it is not moved up past the dropped emoji.
  EXPECT_EQ(Marked(in), "abc|");
  // A paste is never cut: it goes in whole or not at all.
  in.SetValue("ab");
  in.Update(runtime::Msg(runtime::PasteMsg{"c\U0001F44D\U0001F3FDd"}));
  EXPECT_EQ(Marked(in), "ab|");
}

TEST(InputEditTest, PasteKeepsLinesAndDropsControls) {
  Input in = Make("[|]");
  // Both "\r\n" and a lone "\r" become one line break. Only the escape byte itself is dropped, so
  // the "[1m" after it stays as ordinary text, and so does the tab.
  in.Update(runtime::Msg(runtime::PasteMsg{"one\r\ntwo\rthree\x1b[1m\tx\a"}));
  EXPECT_EQ(Marked(in), "[one\ntwo\nthree[1m\tx|]");
  EXPECT_EQ(in.LineCount(), 3);
}

TEST(InputEditTest, ValueOperations) {
  Input in = Make("");
  in.SetValue("first\nsecond line");
  EXPECT_EQ(Marked(in), "first\nsecond line|");
  in.SetCursor(2);
  EXPECT_EQ(in.Line(), 0);
  in.CursorEnd();
  EXPECT_EQ(Marked(in), "first|\nsecond line");
  in.CursorStart();
  EXPECT_EQ(Marked(in), "|first\nsecond line");
  in.InsertString(">> ");
  EXPECT_EQ(Marked(in), ">> |first\nsecond line");
  // An offset past the end is clamped to the value's size in bytes.
  in.SetCursor(1000);
  EXPECT_EQ(in.Cursor(), in.Value().size());
  in.Reset();
  EXPECT_EQ(Marked(in), "|");
  EXPECT_EQ(in.LineCount(), 1);
}

TEST(InputEditTest, SetCursorSnapsToAClusterBoundary) {
  Input in = Make("a\U0001F44D\U0001F3FDb");
  // The emoji fills bytes 1 to 8, so offset 3 moves forward to 9, not back to 1.
  in.SetCursor(3);  // inside the thumbs-up's bytes
  EXPECT_EQ(Marked(in), "a\U0001F44D\U0001F3FD|b");
}

}  // namespace
}  // namespace dovrel::widget
