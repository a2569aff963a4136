#include "runtime/renderer.hpp"

#include <gtest/gtest.h>

#include "runtime/vt_screen.hpp"

namespace dovrel::runtime {
namespace {

using testing::VtScreen;
using Rows = std::vector<std::string>;

TEST(FrameLinesTest, SplitsClipsAndCuts) {
  struct Case {
    const char* name;
    std::string view;
    int width, height;
    bool keep_bottom;
    Lines want;
  };
  const Case cases[] = {
      {"empty view has no lines", "", 10, 5, true, {}},
      {"final line break adds no line", "a\nb\n", 10, 5, true, {"a", "b"}},
      {"blank line kept", "a\n\nb", 10, 5, true, {"a", "", "b"}},
      {"carriage returns dropped", "a\r\nb\r\n", 10, 5, true, {"a", "b"}},
      {"clipped to width", "abcdef\nxy", 4, 5, true, {"abcd", "xy"}},
      {"wide characters clipped whole", "世界世界", 5, 5, true, {"世界"}},
      {"inline keeps the bottom", "1\n2\n3\n4", 10, 2, true, {"3", "4"}},
      {"full screen keeps the top", "1\n2\n3\n4", 10, 2, false, {"1", "2"}},
      {"no limits", "abcdef", 0, 0, true, {"abcdef"}},
      {"tabs expanded before clipping", "a\tb\n\tx", 10, 5, true, {"a       b", "        x"}},
      {"tab clipped like text", "abc\tdefgh", 10, 5, true, {"abc     de"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FrameLines(c.view, c.width, c.height, c.keep_bottom), c.want);
  }
}

TEST(FrameLinesTest, ClippedStyledLineEndsStyleless) {
  Lines lines = FrameLines("\x1b[1mabcdef\x1b[0m", 3, 0, true);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(style::StringWidth(lines[0]), 3);
  EXPECT_TRUE(lines[0].ends_with("\x1b[0m")) << lines[0];
}

// A terminal with the shell's history above the cursor, running one inline renderer.
class InlineTest : public ::testing::Test {
 protected:
  InlineTest() : screen_(20, 8), renderer_(false) {
    screen_.Write("$ history 1\r\n$ history 2\r\n");
    renderer_.Resize(20, 8);
  }
  std::string Frame(std::string_view view) {
    std::string out = renderer_.Render(view);
    screen_.Write(out);
    return out;
  }
  VtScreen screen_;
  Renderer renderer_;
};

TEST_F(InlineTest, RegionGrowsAndShrinksWithoutDebris) {
  struct Step {
    const char* view;
    Rows want;  // the whole history after the frame
  };
  const Step steps[] = {
      {"one", {"$ history 1", "$ history 2", "one"}},
      {"one\ntwo\nthree", {"$ history 1", "$ history 2", "one", "two", "three"}},
      {"ONE\ntwo", {"$ history 1", "$ history 2", "ONE", "two"}},
      {"", {"$ history 1", "$ history 2"}},
      {"a longer first line\nb", {"$ history 1", "$ history 2", "a longer first line", "b"}},
      {"short\nb", {"$ history 1", "$ history 2", "short", "b"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.view);
    Frame(s.view);
    EXPECT_EQ(screen_.History(), s.want);
  }
}

TEST_F(InlineTest, CursorRestsOnRegionsLastLine) {
  Frame("a\nb\nc");
  EXPECT_EQ(screen_.row(), 4);
  EXPECT_EQ(screen_.col(), 0);
  Frame("a");
  EXPECT_EQ(screen_.row(), 2);
  Frame("");
  EXPECT_EQ(screen_.row(), 2);
}

TEST_F(InlineTest, RewritesOnlyChangedLines) {
  Frame("alpha\nbravo\ncharlie\ndelta");
  std::string out = Frame("alpha\nBRAVO\ncharlie\ndelta");
  EXPECT_NE(out.find("BRAVO"), std::string::npos);
  for (const char* untouched : {"alpha", "charlie", "delta"}) {
    EXPECT_EQ(out.find(untouched), std::string::npos) << untouched << " rewritten";
  }
  EXPECT_EQ(screen_.History(),
            (Rows{"$ history 1", "$ history 2", "alpha", "BRAVO", "charlie", "delta"}));
  EXPECT_EQ(Frame("alpha\nBRAVO\ncharlie\ndelta"), "") << "an unchanged view writes nothing";
}

TEST_F(InlineTest, FullWidthLinesKeepTheirLastCellAndAddNoRows) {
  const std::string full(20, 'x');
  Frame(full + "\n" + full);
  Frame(full + "\n" + std::string(19, 'y') + "z");
  EXPECT_EQ(screen_.History(), (Rows{"$ history 1", "$ history 2", full, std::string(19, 'y') + "z"}));
}

TEST_F(InlineTest, PrintingAboveMultiLineRegionKeepsScrollbackClean) {
  Frame("live 1\nlive 2\nlive 3");
  for (int i = 0; i < 6; ++i) {
    renderer_.Print("printed " + std::to_string(i));
    Frame("live 1\nlive 2\nlive 3");
  }
  renderer_.Print("two\nlines");
  Frame("live A\nlive B");
  Rows want = {"$ history 1", "$ history 2"};
  for (int i = 0; i < 6; ++i) want.push_back("printed " + std::to_string(i));
  for (const char* s : {"two", "lines", "live A", "live B"}) want.push_back(s);
  EXPECT_EQ(screen_.History(), want);
}

TEST_F(InlineTest, LongPrintedLinesWrapInsteadOfBeingCut) {
  Frame("live");
  renderer_.Print(std::string(30, 'p'));
  Frame("live");
  EXPECT_EQ(screen_.History(),
            (Rows{"$ history 1", "$ history 2", std::string(20, 'p'), std::string(10, 'p'), "live"}));
}

// A program started on a cleared screen has its region on the first row,
// where erasing "to the end of the screen" would copy the screen into
// tmux's scroll-back.
TEST(InlineTopRowTest, RegionOnTheFirstRowLeavesNoCopiesInScrollback) {
  VtScreen screen(20, 4);
  Renderer r(false);
  r.Resize(20, 4);
  auto frame = [&](std::string_view view) { screen.Write(r.Render(view)); };
  frame("live 1\nlive 2");
  frame("");
  frame("live 1\nlive 2");
  frame("x");
  frame("live 1\nlive 2");
  for (int i = 0; i < 4; ++i) {
    r.Print("p" + std::to_string(i));
    frame("live 1\nlive 2");
  }
  r.Print("last");
  frame("");
  EXPECT_EQ(screen.History(), (Rows{"p0", "p1", "p2", "p3", "last"}));
}

TEST_F(InlineTest, RegionTallerThanTerminalShowsItsBottom) {
  std::string view;
  for (int i = 0; i < 12; ++i) view += "line " + std::to_string(i) + "\n";
  Frame(view);
  Rows rows = screen_.Rows();
  EXPECT_EQ(rows.front(), "line 4");
  EXPECT_EQ(rows.back(), "line 11");
  Frame("small");
  EXPECT_EQ(screen_.Rows().front(), "small");
}

TEST_F(InlineTest, WidthChangeRepaintsEveryLine) {
  screen_.Resize(10, 8);
  renderer_.Resize(10, 8);
  Frame("0123456789abcdefghij\nsecond");
  EXPECT_EQ(screen_.Rows()[2], "0123456789");
  screen_.Resize(20, 8);
  renderer_.Resize(20, 8);
  std::string out = Frame("0123456789abcdefghij\nsecond");
  EXPECT_NE(out.find("second"), std::string::npos) << "unchanged lines redrawn too";
  // (The emulator cut the shell's lines when it narrowed.)
  EXPECT_EQ(screen_.History(), (Rows{"$ history", "$ history", "0123456789abcdefghij", "second"}));
}

TEST(InlineDiffTest, NarrowingAssumesReflowedLines) {
  // 25 cells at width 30 re-flow into 3 rows at width 10: the region's top
  // is 3 rows above its last line, not 1.
  // Then "c" is drawn and the old rows below it are erased.
  EXPECT_EQ(InlineDiff({std::string(25, 'a'), "b"}, 30, {"c"}, 10, {}),
            "\x1b[3A\r\x1b[Kc\r\n\x1b[J\x1b[A\r");
  // Widening re-flows nothing.
  EXPECT_EQ(InlineDiff({std::string(25, 'a'), "b"}, 30, {"c"}, 40, {}),
            "\x1b[A\r\x1b[Kc\r\n\x1b[J\x1b[A\r");
}

TEST(InlineDiffTest, RowsAreErasedBeforeWritingAndStylesReset) {
  // Erasing before the text keeps tmux from re-flowing old content later;
  // the reset keeps the style from colouring the next erase.
  EXPECT_EQ(InlineDiff({"x", "long old text"}, 20, {"\x1b[31mred", "y"}, 20, {}),
            "\x1b[A\x1b[K\x1b[31mred\x1b[0m\r\n\x1b[Ky\r");
}

TEST(RendererTest, BeginAndRestoreSwitchModes) {
  for (bool alt : {false, true}) {
    SCOPED_TRACE(alt ? "alt screen" : "inline");
    Renderer r(alt);
    VtScreen screen(20, 5);
    screen.Write(r.Begin());
    EXPECT_FALSE(screen.cursor_visible());
    EXPECT_TRUE(screen.bracketed_paste());
    EXPECT_EQ(screen.alt_screen(), alt);
    screen.Write(r.Restore());
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_FALSE(screen.bracketed_paste());
    EXPECT_FALSE(screen.alt_screen());
  }
}

TEST(RendererTest, InlineFinishLeavesCursorBelowTheRegion) {
  struct Case {
    const char* view;
    int want_row;
  };
  for (Case c : {Case{"a\nb", 3}, Case{"", 1}}) {
    SCOPED_TRACE(c.view);
    VtScreen screen(20, 6);
    screen.Write("$ run\r\n");
    Renderer r(false);
    r.Resize(20, 6);
    screen.Write(r.Begin());
    screen.Write(r.Render(c.view));
    screen.Write(r.Finish());
    screen.Write(r.Restore());
    EXPECT_EQ(screen.row(), c.want_row);
    EXPECT_EQ(screen.col(), 0);
  }
}

TEST(RendererTest, AltScreenPaintsAndPatches) {
  VtScreen screen(10, 4);
  screen.Write("shell\r\n");
  Renderer r(true);
  r.Resize(10, 4);
  screen.Write(r.Begin());
  screen.Write(r.Render("top\nmiddle\nbottom\nextra\ncut"));
  EXPECT_EQ(screen.Rows(), (Rows{"top", "middle", "bottom", "extra"}));
  std::string out = r.Render("top\nMIDDLE");
  EXPECT_EQ(out.find("top"), std::string::npos);
  screen.Write(out);
  EXPECT_EQ(screen.Rows(), (Rows{"top", "MIDDLE", "", ""}));
  r.Print("dropped");
  EXPECT_EQ(r.Render("top\nMIDDLE"), "");
  screen.Write(r.Restore());
  EXPECT_EQ(screen.Rows()[0], "shell") << "the normal screen comes back";
}

}  // namespace
}  // namespace dovrel::runtime
