#include "runtime/renderer.hpp"

#include <gtest/gtest.h>

#include "runtime/program.hpp"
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

// With no cursor to show it rests where a resize cannot hide the region's
// top: at the start of the region's first row.
TEST_F(InlineTest, CursorRestsOnRegionsFirstLine) {
  Frame("a\nb\nc");
  EXPECT_EQ(screen_.CursorRow(), 2);
  EXPECT_EQ(screen_.CursorCol(), 0);
  Frame("a\nB\nc\nd");
  EXPECT_EQ(screen_.CursorRow(), 2);
  EXPECT_EQ(screen_.Rows()[5], "d");
  Frame("a");
  EXPECT_EQ(screen_.CursorRow(), 2);
  Frame("");
  EXPECT_EQ(screen_.CursorRow(), 2);
}

TEST_F(InlineTest, RewritesOnlyChangedLines) {
  Frame("alpha\nbravo\ncharlie\ndelta");
  std::string out = Frame("alpha\nBRAVO\ncharlie\ndelta");
  EXPECT_NE(out.find("BRAVO"), std::string::npos);
  for (const char* untouched : {"alpha", "charlie", "delta"}) {
    EXPECT_EQ(out.find(untouched), std::string::npos) << untouched << " rewritten";
  }
  EXPECT_EQ(screen_.History(), (Rows{"$ history 1", "$ history 2", "alpha", "BRAVO", "charlie", "delta"}));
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

// Once the region has reached the screen's last row it stays there: a
// region that shrinks (a menu closing) gets blank rows above it, which the
// next printed text fills, instead of floating with blank rows below.
TEST_F(InlineTest, ShrinkingRegionKeepsToTheBottomOnceThere) {
  struct Case {
    const char* name;
    bool reported;  // the terminal said where the cursor is
    const char* grown;
    Rows shrunk, printed;
  };
  const Case cases[] = {
      {"reached the bottom",
       true,
       "m1\nm2\nm3\nm4\nin\nst",
       {"$ history 1", "$ history 2", "", "", "", "", "in", "st"},
       {"$ history 1", "$ history 2", "printed", "", "", "", "in", "st"}},
      {"never reached it",
       true,
       "m1\nm2\nin\nst",
       {"$ history 1", "$ history 2", "in", "st"},
       {"$ history 1", "$ history 2", "printed", "in", "st"}},
      {"no report: nothing known, nothing moved",
       false,
       "m1\nm2\nm3\nm4\nin\nst",
       {"$ history 1", "$ history 2", "in", "st"},
       {"$ history 1", "$ history 2", "printed", "in", "st"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = VtScreen(20, 8);
    screen_.Write("$ history 1\r\n$ history 2\r\n");
    renderer_ = Renderer(false);
    renderer_.Resize(20, 8);
    Frame("in\nst");
    if (c.reported) renderer_.Anchor(screen_.CursorRow() + 1);
    Frame(c.grown);
    Frame("in\nst");
    EXPECT_EQ(screen_.History(), c.shrunk);
    EXPECT_FALSE(renderer_.Floating());
    renderer_.Print("printed");
    Frame("in\nst");
    EXPECT_EQ(screen_.History(), c.printed);
    EXPECT_EQ(screen_.Scrollback(), Rows{});
  }
}

// A report that shows the region above the bottom after it has been there
// (the terminal re-flowed, or a line above was erased) asks for a frame that
// moves it back down.
TEST_F(InlineTest, ReportedRegionAboveTheBottomIsMovedDown) {
  const std::string mark(kCursorMark);
  Frame("a\nb\nc\nd\n> " + mark + "\ne");
  renderer_.Anchor(screen_.CursorRow() + 1);
  EXPECT_FALSE(renderer_.Floating());
  screen_.Write("\x1b[2A");  // as if the rows below had gone
  renderer_.Anchor(screen_.CursorRow() + 1);
  EXPECT_TRUE(renderer_.Floating());
}

// Between reports the frames tell where the cursor rests: a resize while
// the cursor is hidden (no report after such frames) still has a row before.
TEST_F(InlineTest, RestRowFollowsTheFramesAfterAReport) {
  const std::string mark(kCursorMark);
  EXPECT_EQ(renderer_.RestRow(), std::nullopt) << "nothing reported yet";
  Frame("top\n> " + mark + "\nstatus");
  renderer_.Anchor(screen_.CursorRow() + 1);
  for (const char* view : {"busy\nstatus", "a\nb\nc\nd\ne\nf", "x"}) {
    SCOPED_TRACE(view);
    renderer_.Print("printed");
    Frame(view);
    EXPECT_EQ(renderer_.RestRow(), screen_.CursorRow() + 1);
  }
}

// A frame made for the old width that reaches a terminal which narrowed
// already is written without auto-wrap: one row per line, so its moves
// still add up and the cursor comes back to the region's top.
TEST_F(InlineTest, FrameForTheOldWidthKeepsOneRowPerLine) {
  const std::string wide(20, 'w');
  Frame(wide + "\n" + wide + "\nstatus");
  screen_.Resize(12, 8);
  const int top = screen_.CursorRow();
  Frame(wide + "\n" + std::string(20, 'x') + "\nstatus 2");
  EXPECT_EQ(screen_.CursorRow(), top) << "back on the region's first row";
  EXPECT_TRUE(screen_.Autowrap()) << "auto-wrap is on between frames";
  renderer_.Resize(12, 8);
  renderer_.Locate(std::nullopt, top + 1);
  Frame(std::string(12, 'n') + "\nstatus 3");
  EXPECT_EQ(screen_.History(), (Rows{"$ history 1", "$ history 2", std::string(12, 'n'), "status 3"}));
}

TEST(LocateRegionTest, ReflowIsToldApartByTheCursorsRow) {
  // Two lines of 25 cells at width 30, the cursor on the second at column 12.
  const Lines shown = {std::string(25, 'a'), std::string(25, 'b')};
  const Spot rest{1, 12};
  struct Case {
    const char* name;
    int new_width, new_height;
    std::optional<int> before, after;
    Placement want;
    bool parks_cursor = false;  // the terminal is kitty
  };
  const Case cases[] = {
      {"widening moves nothing", 40, 24, 10, 7, {1, 2}},
      {"narrowing, row kept: lines were cut (the re-flowed rows are erased all the same)", 10, 24, 10, 10, {1, 6}},
      {"narrowing, row moved: lines re-flowed", 10, 24, 10, 12, {3 + 1, 6}},
      {"screen shortened under a cut terminal's cursor", 10, 8, 10, 8, {1, 6}},
      {"no reports: nothing assumed re-flowed", 10, 24, std::nullopt, std::nullopt, {1, 6}},
      {"lines that still fit: either way the same", 26, 24, std::nullopt, 5, {1, 2}},
      {"region's top gone into the scroll-back", 10, 24, 10, 3, {2, 4}},
      {"re-flowed into the scroll-back, the cursor parked on the last row (kitty)", 10, 24, 20, 24, {5, 6}, true},
      {"... a cursor on the last row with its cell, rows below dropped (tmux)", 10, 24, 20, 24, {4, 6}},
      {"... kitty on a screen with room: the cursor with its cell", 10, 24, 5, 7, {4, 6}, true},
      {"... kitty's cursor on the last row before and after: re-flowed all the same", 10, 24, 24, 24, {5, 6}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LocateRegion(shown, 30, rest, c.new_width, c.new_height, c.before, c.after, c.parks_cursor), c.want);
  }
}

// While an answer streams the cursor rests on the region's first row. When
// the region at the bottom grows by re-flowing, kitty scrolls the screen up
// by the rows it grew but leaves the cursor on its row number.
TEST(LocateRegionTest, KittysCursorKeptOnItsRowAboveARegionThatGrew) {
  const Lines shown = {std::string(25, 'a'), std::string(25, 'b')};  // 6 rows at width 10
  EXPECT_EQ(LocateRegion(shown, 30, Spot{0, 0}, 10, 24, 20, 20, true), (Placement{1, 6}));
  // Counted from the cursor it still fits: the cursor went with its cell.
  EXPECT_EQ(LocateRegion(shown, 30, Spot{0, 0}, 10, 24, 12, 12, true), (Placement{0, 6}));
  // Elsewhere an unmoved cursor means lines were cut.
  EXPECT_EQ(LocateRegion(shown, 30, Spot{0, 0}, 10, 24, 20, 20, false), (Placement{0, 6}));
}

TEST(InlineDiffTest, RowsAreErasedBeforeWritingAndStylesReset) {
  // Erasing before the text keeps tmux from re-flowing old content later;
  // the reset keeps the style from colouring the next erase.
  EXPECT_EQ(InlineDiff({"x", "long old text"}, {"\x1b[31mred", "y"}, 20, {}),
            "\x1b[A\x1b[K\x1b[31mred\x1b[0m\r\n\x1b[Ky\r");
}

TEST(RendererTest, BeginAndRestoreSwitchModes) {
  for (bool alt : {false, true}) {
    SCOPED_TRACE(alt ? "alt screen" : "inline");
    Renderer r(alt);
    VtScreen screen(20, 5);
    screen.Write(r.Begin());
    EXPECT_FALSE(screen.CursorVisible());
    EXPECT_TRUE(screen.BracketedPaste());
    EXPECT_EQ(screen.AltScreen(), alt);
    screen.Write(r.Restore());
    EXPECT_TRUE(screen.CursorVisible());
    EXPECT_FALSE(screen.BracketedPaste());
    EXPECT_FALSE(screen.AltScreen());
  }
}

TEST(InlineDiffTest, MovedRegionIsRedrawnFromItsFoundTop) {
  // The cursor stands 3 rows below the region's top, which took 5 rows.
  EXPECT_EQ(InlineDiff({"a", "b"}, {"c"}, 10, {}, false, Placement{3, 5}), "\r\x1b[3A\x1b[Kc\r\n\x1b[J\x1b[A\r");
}

TEST_F(InlineTest, TerminalCursorGoesWhereTheViewMarksIt) {
  const std::string mark(kCursorMark);
  std::string out = Frame("header\n> ab" + mark + "c\nstatus");
  EXPECT_EQ(out.find(mark), std::string::npos) << "the mark never reaches the terminal";
  EXPECT_EQ(screen_.History(), (Rows{"$ history 1", "$ history 2", "header", "> abc", "status"}));
  EXPECT_EQ(screen_.CursorRow(), 3);
  EXPECT_EQ(screen_.CursorCol(), 4);
  EXPECT_TRUE(screen_.CursorVisible());
  EXPECT_EQ(Frame("header\n> ab" + mark + "c\nstatus"), "") << "an idle screen writes nothing";

  // Typing: the line changes and the cursor moves along.
  Frame("header\n> abX" + mark + "c\nstatus");
  EXPECT_EQ(screen_.History(), (Rows{"$ history 1", "$ history 2", "header", "> abXc", "status"}));
  EXPECT_EQ(screen_.CursorCol(), 5);
  // Only the cursor moves.
  Frame("header\n> " + mark + "abXc\nstatus");
  EXPECT_EQ(screen_.CursorCol(), 2);
  // Printing above keeps the cursor in its place in the region.
  renderer_.Print("printed");
  Frame("header\n> " + mark + "abXc\nstatus");
  EXPECT_EQ(screen_.History(), (Rows{"$ history 1", "$ history 2", "printed", "header", "> abXc", "status"}));
  EXPECT_EQ(screen_.CursorRow(), 4);
  EXPECT_EQ(screen_.CursorCol(), 2);
  // A view without the mark hides the cursor.
  Frame("busy\nstatus");
  EXPECT_FALSE(screen_.CursorVisible());
  EXPECT_EQ(screen_.History(), (Rows{"$ history 1", "$ history 2", "printed", "busy", "status"}));
}

TEST_F(InlineTest, EveryFrameIsOneSynchronizedUpdate) {
  const std::string mark(kCursorMark);
  renderer_.Print("above");
  for (std::string view : {"a\n" + mark + "b", std::string("a\nb"), std::string("c"), std::string("")}) {
    std::string out = Frame(view);
    SCOPED_TRACE(view);
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(out.starts_with("\x1b[?2026h")) << out;
    EXPECT_TRUE(out.ends_with("\x1b[?2026l")) << out;
  }
  Frame("x\ny");
  std::string last = renderer_.Finish();
  EXPECT_TRUE(last.starts_with("\x1b[?2026h") && last.ends_with("\x1b[?2026l")) << last;
}

TEST(RendererTest, InlineFinishErasesTheRegionAndKeepsWhatWasPrinted) {
  const std::string mark(kCursorMark);
  for (std::string view : {"a\n> " + mark + "b\nc", std::string("a\nb"), std::string("")}) {
    SCOPED_TRACE(view);
    VtScreen screen(20, 6);
    screen.Write("$ run\r\n");
    Renderer r(false);
    r.Resize(20, 6);
    screen.Write(r.Begin());
    screen.Write(r.Render(view));
    r.Print("kept");
    screen.Write(r.Render(view));
    screen.Write(r.Finish());
    screen.Write(r.Restore());
    EXPECT_EQ(screen.History(), (Rows{"$ run", "kept"}));
    EXPECT_EQ(screen.CursorRow(), 2) << "the shell goes on right below";
    EXPECT_EQ(screen.CursorCol(), 0);
    EXPECT_TRUE(screen.CursorVisible());
    EXPECT_EQ(r.Finish(), "") << "nothing left to erase";
  }
}

TEST(RendererTest, ClearIsWhatASignalWritesToEraseTheRegion) {
  const std::string mark(kCursorMark);
  VtScreen screen(20, 6);
  screen.Write("$ run\r\n");
  Renderer r(false);
  r.Resize(20, 6);
  screen.Write(r.Render("one\n> " + mark + "x\nthree"));
  screen.Write(r.Clear() + r.Restore());
  EXPECT_EQ(screen.History(), (Rows{"$ run"}));
  EXPECT_EQ(screen.CursorRow(), 1);
}

// A terminal that cuts lines when it narrows (xterm): the earlier output
// right above the region must survive a narrowing and a widening.
TEST(RendererTest, ResizeInATerminalThatDoesNotReflowKeepsEarlierLines) {
  const std::string mark(kCursorMark);
  for (bool reported : {true, false}) {
    SCOPED_TRACE(reported ? "cursor rows reported" : "no reports");
    VtScreen screen(30, 8);
    Renderer r(false);
    r.Resize(30, 8);
    for (int i = 0; i < 4; ++i) r.Print("answer line " + std::to_string(i));
    auto view = [&](int w) {
      return std::string(static_cast<size_t>(w - 2), '-') + "\n| > " + mark + "text\n" +
             std::string(static_cast<size_t>(w - 2), '=');
    };
    screen.Write(r.Render(view(30)));
    for (int w : {12, 30}) {
      const int before = screen.CursorRow() + 1;
      screen.Resize(w, 8);
      r.Resize(w, 8);
      if (reported) r.Locate(before, screen.CursorRow() + 1);
      screen.Write(r.Render(view(w)));
      Rows want = {"answer line " + std::string(w == 12 ? "" : "0"),
                   "answer line 1",
                   "answer line 2",
                   "answer line 3",
                   std::string(static_cast<size_t>(w - 2), '-'),
                   "| > text",
                   std::string(static_cast<size_t>(w - 2), '=')};
      Rows got = screen.History();
      ASSERT_EQ(got.size(), want.size()) << "width " << w;
      for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(got[i].starts_with("answer line")) << got[i];
      EXPECT_EQ(Rows(got.begin() + 4, got.end()), Rows(want.begin() + 4, want.end()));
    }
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
