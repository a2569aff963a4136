/*
 * Checks how hunks find their place in a file and what text comes out. Each case parses a small
 * diff, splits the file into lines that keep their own endings, applies the hunks and joins the
 * lines again, so the comparison is byte for byte. The stated line number is only a starting point
 * for the search, but the old lines must match exactly, and hunks must keep their order without
 * overlapping.
 */
#include "changes/hunks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "changes/diff.hpp"
#include "changes/lines.hpp"

namespace dovrel::changes {
namespace {

struct MatchCase {
  const char* name;
  std::string file;
  std::string diff;  // hunks only; the file header is added
  std::string want;  // the file after, or the error
  // When false, want is compared with the error message instead of the resulting text.
  bool ok = true;
};

// Both ends are included, so Numbered(1, 3) is three lines.
std::string Numbered(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(ApplyHunks, AppliesExactlyOrNamesTheHunk) {
  const std::vector<MatchCase> cases = {
      {"at its stated line", "a\nb\nc\n", "@@ -2 +2 @@\n-b\n+B\n", "a\nB\nc\n"},
      {"found some lines below its stated line", "x\nx2\nx3\na\nb\nc\n", "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n",
       "x\nx2\nx3\na\nB\nc\n"},
      {"found some lines above its stated line", "a\nb\nc\n", "@@ -40,3 +40,3 @@\n a\n-b\n+B\n c\n", "a\nB\nc\n"},
      {"the nearest of two places wins", Numbered(1, 3) + "dup\n" + Numbered(4, 20) + "dup\n",
       "@@ -20 +20 @@\n-dup\n+DUP\n", Numbered(1, 3) + "dup\n" + Numbered(4, 20) + "DUP\n"},
      {"a changed context line does not match", "a\nb\nc\n", "@@ -1,3 +1,3 @@\n a\n-b\n+B\n C\n",
       "hunk 1 does not match near line 1", false},
      {"a context line with other white space does not match", "a\n  b\nc\n", "@@ -2 +2 @@\n- b\n+B\n",
       "hunk 1 does not match near line 2", false},
      {"too far from its stated line", Numbered(1, 400) + "target\n", "@@ -1 +1 @@\n-target\n+T\n",
       "hunk 1 does not match near line 1", false},
      {"second hunk after the first", Numbered(1, 10), "@@ -2 +2 @@\n-line 2\n+two\n@@ -9 +9 @@\n-line 9\n+nine\n",
       "line 1\ntwo\n" + Numbered(3, 8) + "nine\nline 10\n"},
      {"the second hunk fails and names itself", Numbered(1, 10),
       "@@ -2 +2 @@\n-line 2\n+two\n@@ -9 +9 @@\n-line 99\n+nine\n", "hunk 2 does not match near line 9", false},
      {"overlapping hunks are refused", Numbered(1, 10),
       "@@ -2,3 +2,3 @@\n line 2\n-line 3\n+three\n line 4\n@@ -4 +4 @@\n-line 4\n+four\n", "hunk 2 overlaps hunk 1",
       false},
      {"hunks stated out of order are refused", "same\nx\nsame\n",
       "@@ -3 +3 @@\n-same\n+one\n@@ -1 +1 @@\n-same\n+two\n", "hunk 2 is out of order", false},
      {"a later hunk is looked for after the earlier one", "same\nx\nsame\n", "@@\n-same\n+one\n@@\n-same\n+two\n",
       "one\nx\ntwo\n"},
      {"a hunk without line numbers is found anywhere", Numbered(1, 500) + "far\n", "@@\n-far\n+near\n",
       Numbered(1, 500) + "near\n"},
      {"insertion into an empty file", "", "@@ -0,0 +1,2 @@\n+a\n+b\n", "a\nb\n"},
      {"insertion after a stated line", "a\nb\n", "@@ -1,0 +2 @@\n+between\n", "a\nbetween\nb\n"},
      {"CRLF file stays CRLF, added lines too", "a\r\nb\r\nc\r\n", "@@ -2 +2,2 @@\n-b\n+B\n+B2\n",
       "a\r\nB\r\nB2\r\nc\r\n"},
      {"file without a final line break keeps it when the diff says nothing", "a\nb", "@@ -1 +1 @@\n-a\n+A\n", "A\nb"},
      {"marker on the old side: the change adds the final line break", "a\nb",
       "@@ -2 +2 @@\n-b\n\\ No newline at end of file\n+b\n", "a\nb\n"},
      {"marker on the new side: the change takes the final line break away", "a\nb\n",
       "@@ -2 +2 @@\n-b\n+b\n\\ No newline at end of file\n", "a\nb"},
      {"old-side marker on a file that has its break does not match", "a\nb\n",
       "@@ -2 +2 @@\n-b\n\\ No newline at end of file\n+c\n", "hunk 1 does not match near line 2", false},
      {"appending to a file without a final line break", "a",
       "@@ -1 +1,2 @@\n-a\n\\ No newline at end of file\n+a\n+b\n", "a\nb\n"},
      {"deleting every line", "a\nb\n", "@@ -1,2 +0,0 @@\n-a\n-b\n", ""},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases leave out the file header, which ParseDiff needs before it accepts a hunk.
    auto diff = ParseDiff("--- f\n+++ f\n" + c.diff);
    ASSERT_TRUE(diff) << diff.error().Message();
    auto applied = ApplyHunks(SplitLines(c.file), diff->front().hunks);
    if (c.ok) {
      ASSERT_TRUE(applied) << applied.error().Message();
      EXPECT_EQ(JoinLines(*applied), c.want);
    } else {
      ASSERT_FALSE(applied) << JoinLines(*applied);
      EXPECT_EQ(applied.error().Message(), c.want);
    }
  }
}

// Splitting and joining must be exact inverses, or an apply would alter lines that no hunk
// mentions. The texts include an empty one, mixed endings, a lone carriage return and a missing
// final break.
TEST(Lines, KeepEveryLineEndingAsItWas) {
  for (const std::string text : {"", "a", "a\n", "a\r\nb\n", "a\n\nb", "\r\n", "a\rb\n"}) {
    EXPECT_EQ(JoinLines(SplitLines(text)), text);
  }
  // Both texts have one ending of each sort, and the first line's wins: CRLF in one, LF in the
  // other.
  EXPECT_EQ(LineEnding(SplitLines("a\r\nb\n")), "\r\n");
  EXPECT_EQ(LineEnding(SplitLines("a\nb\r\n")), "\n");
  // A last line without a break is kept with an empty ending, which is how the missing break
  // survives until the lines are joined.
  EXPECT_EQ(SplitLines("a\r\nb").back(), (Line{"b", ""}));
}

}  // namespace
}  // namespace dovrel::changes
