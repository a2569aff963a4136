/*
 * Checks the output mode that can only add to the end of what a terminal already shows, going back
 * by backspaces and never by cursor moves. Two helpers are tested first: one finds how much of the
 * shown text may stay, the other finds which styling is in force at its end. The tests of the
 * class then feed it views and printed lines in turn and compare the exact bytes returned. The
 * last test sends a whole session through the renderer to a screen model and reads back the
 * transcript.
 */
#include "runtime/append_only.hpp"

#include <gtest/gtest.h>

#include "runtime/program.hpp"
#include "runtime/renderer.hpp"
#include "runtime/vt_screen.hpp"

namespace dovrel::runtime {
namespace {

using testing::VtScreen;
using Rows = std::vector<std::string>;

// The result is a byte offset at which both texts can be cut without damage. After "\x1b[31m",
// which is 5 bytes, the shared "a" brings it to 6. Two different colour sequences share the bytes
// "\x1b[3" but give 0, because a cut there would leave half a sequence on the terminal.
TEST(CommonStartTest, SplitsNeitherSequencesNorCharacters) {
  struct Case {
    const char* name;
    std::string shown, next;
    std::size_t want;
  };
  const Case cases[] = {
      {"plain text", "you: hel", "you: hello", 8},
      {"nothing shared", "abc", "xyz", 0},
      {"inside a colour sequence", "\x1b[31mab", "\x1b[32mab", 0},
      {"after a whole sequence", "\x1b[31mab", "\x1b[31mac", 6},
      {"inside a character", "é", "è", 0},  // both start with the byte 0xc3
      {"a combining mark joins its letter", "e", "e\u0301", 0},
      {"a joiner keeps the emoji whole", "👨\u200d", "👨\u200d👩", 0},
      {"equal texts", "same", "same", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommonStart(c.shown, c.next), c.want);
  }
}

// The result is the run of sequences to send again after a reset. The short form "\x1b[m" counts
// as a reset too, so in the last case bold is forgotten while red and underline are kept in their
// order.
TEST(StylingAtEndTest, KeepsWhatFollowsTheLastReset) {
  EXPECT_EQ(StylingAtEnd("plain"), "");
  EXPECT_EQ(StylingAtEnd("\x1b[1mbold"), "\x1b[1m");
  EXPECT_EQ(StylingAtEnd("\x1b[1mb\x1b[0m then"), "");
  EXPECT_EQ(StylingAtEnd("\x1b[1mb\x1b[m\x1b[31mred\x1b[4m"), "\x1b[31m\x1b[4m");
}

// Views one after another, each with what is printed before it: the bytes
// written for the last one.
TEST(AppendOnlyTest, WritesOnlyWhatChanged) {
  struct Step {
    std::vector<std::string> printed;
    std::string view;
  };
  struct Case {
    const char* name;
    int width;
    std::vector<Step> steps;
    std::string want;  // the output of the last step
  };
  // Erasing a cell takes a backspace, a space and another backspace, grouped by kind when several
  // cells go. From "you: cat" to "you: cow" the first 6 bytes stay, two cells are erased and "ow"
  // is written. At width 10, "you: 12345678" fills one row and 3 cells of the next, so backspaces
  // can reach "you: 12345" but not "you: 12", which ends a row higher and is written again on a
  // new line.
  const Case cases[] = {
      {"a new view is written whole", 20, {{{}, "you: "}}, "you: "},
      {"typing appends", 20, {{{}, "you: "}, {{}, "you: h"}}, "h"},
      {"backspace erases the cell", 20, {{{}, "you: hi"}, {{}, "you: h"}}, "\b \b"},
      {"a wide character takes two cells", 20, {{{}, "you: 世"}, {{}, "you: "}}, "\b\b  \b\b"},
      {"a changed word is rewritten from where it differs", 20, {{{}, "you: cat"}, {{}, "you: cow"}}, "\b\b  \b\bow"},
      {"an unchanged view writes nothing", 20, {{{}, "you: x"}, {{}, "you: x"}}, ""},
      {"printed text replaces the view, which follows it",
       20,
       {{{}, "you: x"}, {{"✓ done"}, "you: x"}},
       "\b\b\b\b\b\b      \b\b\b\b\b\b✓ done\r\nyou: x"},
      {"a print that repeats the view keeps it as its own line",
       20,
       {{{}, "you: hello"}, {{"you: hello", "waiting"}, ""}},
       "\r\nwaiting\r\n"},
      {"line breaks in views become CR LF", 20, {{{}, "a\nb"}}, "a\r\nb"},
      {"a change above the last line starts below", 20, {{{}, "a\nb"}, {{}, "c\nb"}}, "\r\nc\r\nb"},
      {"backspace does not reach a row above", 10, {{{}, "you: 12345678"}, {{}, "you: 12"}}, "\r\nyou: 12"},
      {"within the wrapped row it does", 10, {{{}, "you: 12345678"}, {{}, "you: 12345"}}, "\b\b\b   \b\b\b"},
      {"a full row may have the cursor past its end", 10, {{{}, "you: 12345"}, {{}, "you: 1234"}}, "\r\nyou: 1234"},
      {"cursor marks are dropped", 20, {{{}, std::string("you: ") + std::string(kCursorMark)}}, "you: "},
      {"styling is reset for the erasing spaces and taken up again",
       20,
       {{{}, "\x1b[1mab"}, {{}, "\x1b[1mac"}},
       "\x1b[0m\b \b\x1b[1mc"},
      {"styling that ended needs no reset", 20, {{{}, "\x1b[1mx:\x1b[0m ab"}, {{}, "\x1b[1mx:\x1b[0m a"}}, "\b \b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppendOnly a;
    a.Resize(c.width);
    std::string last;
    for (const Step& step : c.steps) {
      // Print returns nothing that is collected here: printed lines come out with the next Render,
      // ahead of the view.
      for (const std::string& p : step.printed) a.Print(p);
      last = a.Render(step.view);
    }
    EXPECT_EQ(last, c.want);
  }
}

TEST(AppendOnlyTest, AResizeEndsTheLineInsteadOfErasingAcrossIt) {
  AppendOnly a;
  a.Resize(40);
  (void)a.Render("you: abc");
  // The terminal may wrap the shown text differently at the new width, so the cells counted before
  // no longer say where the cursor is.
  a.Resize(30);
  EXPECT_EQ(a.Render("you: ab"), "\r\nyou: ab");
  EXPECT_EQ(a.Render("you: a"), "\b \b") << "erasing works again once the view is written anew";
}

TEST(AppendOnlyTest, FinishEndsTheLineOnce) {
  AppendOnly a;
  EXPECT_EQ(a.Finish(), "") << "nothing shown, nothing to end";
  (void)a.Render("you: bye");
  // The line break from Clear does not use up the one Finish gives; a second Finish in a row is
  // what comes back empty.
  EXPECT_EQ(a.Clear(), "\r\n");
  EXPECT_EQ(a.Finish(), "\r\n");
  EXPECT_EQ(a.Finish(), "");
  EXPECT_EQ(a.Render("you: "), "you: ") << "after Finish the view is written afresh";
}

// The transcript a terminal shows after a short session of typing, a
// backspace, printed lines and a new prompt.
TEST(AppendOnlyTest, ATerminalShowsTheTranscript) {
  VtScreen screen(30, 10);
  Renderer r(Renderer::PlainLayout{});
  r.Resize(30, 10);
  std::string out = r.Begin();
  for (const std::string view : {"you: ", "you: hi", "you: hix", "you: hi"}) out += r.Render(view);
  // This equals the view on screen, so the line typed by the user becomes the transcript line and
  // is not shown twice.
  r.Print("you: hi");
  r.Print("waiting for the answer");
  out += r.Render("");
  r.Print("dovrel:");
  r.Print("Hello.");
  out += r.Render("you: ");
  out += r.Finish() + r.Restore();
  screen.Write(out);
  EXPECT_EQ(screen.History(), (Rows{"you: hi", "waiting for the answer", "dovrel:", "Hello.", "you:"}));
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no escape sequence of the layout's own";
  EXPECT_TRUE(r.Plain());
  EXPECT_FALSE(r.Cursor().has_value());
}

}  // namespace
}  // namespace dovrel::runtime
