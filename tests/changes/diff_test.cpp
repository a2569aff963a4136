/*
 * Checks the reading of unified diff text into files, hunks and lines, and the quick test for
 * whether a text is a diff at all. Parsed results are flattened into compact expected values and
 * compared field by field. Most of the difficulty lies in where a hunk ends: counts in its header
 * decide when they are given, and the next header does when they are not.
 */
#include "changes/diff.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dovrel::changes {
namespace {

/// A file of the parse, written compactly: paths, then each hunk's stated
/// line, its lines as "<kind><text>" and its markers.
struct WantHunk {
  // Zero both for a bare @@ without numbers and for a new file's "-0,0".
  int old_start;
  // The kind character stays in front of the text, so an empty context line is written as " " and
  // not as "".
  std::vector<std::string> lines;
  // Each flag says that its side of the change ends without a line break; a marker after a context
  // line sets both, since that line belongs to both sides.
  bool old_no_newline = false;
  bool new_no_newline = false;
};
// An empty path stands for /dev/null: no old path is a new file, no new path a deleted one.
struct WantFile {
  std::string old_path;
  std::string new_path;
  std::vector<WantHunk> hunks;
};

struct ParseCase {
  const char* name;
  std::string text;
  std::vector<WantFile> want;
};

// Joins each kind and text back into one string, so a mismatch prints as readable diff lines.
std::vector<std::string> Compact(const Hunk& hunk) {
  std::vector<std::string> out;
  for (const HunkLine& line : hunk.lines) out.push_back(line.kind + line.text);
  return out;
}

// The counts matter most in the case with lines that look like headers. Under "-1,2 +1,1" the hunk
// needs two old lines and one new one, so "--- x" is the removal of "-- x" and "-++ y" the removal
// of "++ y"; then "+z" completes it. Looking for headers first would have ended the hunk too
// early.
TEST(ParseDiff, ReadsFilesHunksAndMarkers) {
  const std::vector<ParseCase> cases = {
      {"bare headers, one hunk",
       "--- src/a.c\n+++ src/a.c\n@@ -1,2 +1,2 @@\n int x;\n-int y;\n+long y;\n",
       {{"src/a.c", "src/a.c", {{1, {" int x;", "-int y;", "+long y;"}}}}}},
      {"git headers lose a/ and b/, two files",
       "diff --git a/x.txt b/x.txt\nindex 1..2 100644\n--- a/x.txt\n+++ b/x.txt\n@@ -3 +3 @@\n-old\n+new\n"
       "diff --git a/y.txt b/y.txt\n--- a/y.txt\n+++ b/y.txt\n@@ -10,0 +11,1 @@\n+added\n",
       {{"x.txt", "x.txt", {{3, {"-old", "+new"}}}}, {"y.txt", "y.txt", {{10, {"+added"}}}}}},
      {"new file from /dev/null",
       "--- /dev/null\n+++ b/new.md\n@@ -0,0 +1,2 @@\n+# Title\n+text\n",
       {{"", "new.md", {{0, {"+# Title", "+text"}}}}}},
      {"deleted file to /dev/null",
       "--- a/old.md\n+++ /dev/null\n@@ -1 +0,0 @@\n-gone\n",
       {{"old.md", "", {{1, {"-gone"}}}}}},
      {"time stamps after a tab are not part of the path",
       "--- f.txt\t2024-01-01 10:00:00\n+++ f.txt\t2024-01-02 10:00:00\n@@ -1 +1 @@\n-a\n+b\n",
       {{"f.txt", "f.txt", {{1, {"-a", "+b"}}}}}},
      {"no newline marker after a removed line marks the old side",
       "--- f\n+++ f\n@@ -1 +1 @@\n-a\n\\ No newline at end of file\n+a\n",
       {{"f", "f", {{1, {"-a", "+a"}, true, false}}}}},
      {"no newline marker after an added line marks the new side",
       "--- f\n+++ f\n@@ -1 +1 @@\n-a\n+b\n\\ No newline at end of file\n",
       {{"f", "f", {{1, {"-a", "+b"}, false, true}}}}},
      {"no newline marker after context marks both sides",
       "--- f\n+++ f\n@@ -1,2 +1,2 @@\n-a\n+b\n c\n\\ No newline at end of file\n",
       {{"f", "f", {{1, {"-a", "+b", " c"}, true, true}}}}},
      {"an empty line inside a counted hunk is empty context",
       "--- f\n+++ f\n@@ -1,3 +1,3 @@\n a\n\n-b\n+c\n",
       {{"f", "f", {{1, {" a", " ", "-b", "+c"}}}}}},
      {"a removed line that looks like a header is read by the counts",
       "--- f\n+++ f\n@@ -1,2 +1,1 @@\n--- x\n-++ y\n+z\n",
       {{"f", "f", {{1, {"--- x", "-++ y", "+z"}}}}}},
      {"a bare @@ runs to the next header, trailing blank lines dropped",
       "--- f\n+++ f\n@@\n a\n-b\n+c\n\n--- g\n+++ g\n@@ -1 +1 @@\n-x\n+y\n",
       {{"f", "f", {{0, {" a", "-b", "+c"}}}}, {"g", "g", {{1, {"-x", "+y"}}}}}},
      {"two hunks of one file",
       "--- f\n+++ f\n@@ -1 +1 @@\n-a\n+b\n@@ -20,2 +20,2 @@\n x\n-y\n+z\n",
       {{"f", "f", {{1, {"-a", "+b"}}, {20, {" x", "-y", "+z"}}}}}},
      {"CRLF text reads as LF lines",
       "--- f\r\n+++ f\r\n@@ -1 +1 @@\r\n-a\r\n+b\r\n",
       {{"f", "f", {{1, {"-a", "+b"}}}}}},
      {"prose around a file is skipped",
       "Here is the fix:\n--- f\n+++ f\n@@ -1 +1 @@\n-a\n+b\n",
       {{"f", "f", {{1, {"-a", "+b"}}}}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto files = ParseDiff(c.text);
    ASSERT_TRUE(files) << files.error().Message();
    // The sizes are asserted, not just expected, because the loops below index the parsed files
    // and hunks by the expected counts and would run past the end of a shorter result.
    ASSERT_EQ(files->size(), c.want.size());
    for (size_t f = 0; f < c.want.size(); ++f) {
      const FileDiff& got = (*files)[f];
      const WantFile& want = c.want[f];
      EXPECT_EQ(got.old_path, want.old_path);
      EXPECT_EQ(got.new_path, want.new_path);
      ASSERT_EQ(got.hunks.size(), want.hunks.size());
      for (size_t h = 0; h < want.hunks.size(); ++h) {
        EXPECT_EQ(got.hunks[h].old_start, want.hunks[h].old_start) << "hunk " << h + 1;
        EXPECT_EQ(Compact(got.hunks[h]), want.hunks[h].lines) << "hunk " << h + 1;
        EXPECT_EQ(got.hunks[h].old_no_newline, want.hunks[h].old_no_newline) << "hunk " << h + 1;
        EXPECT_EQ(got.hunks[h].new_no_newline, want.hunks[h].new_no_newline) << "hunk " << h + 1;
      }
    }
  }
}

// Counts are checked in both directions. "-1,3 +1,3" followed by one context, one removed and one
// added line gives only 2 lines per side, so it is cut short; "-1 +1" is complete after "-a" and
// "+b", so "+c" is one too many. Messages number hunks from 1 and name the file once its header is
// known.
TEST(ParseDiff, RefusesMalformedDiffs) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"just text\n", "no file header"},
      {"--- f\n+++ f\nno hunk here\n", "f: no hunk"},
      {"--- f\n+++ f\n@@ -1,3 +1,3 @@\n a\n-b\n+c\n", "f: hunk 1 is cut short"},
      {"--- f\n+++ f\n@@ -1 +1 @@\n-a\n+b\n+c\n", "f: hunk 1 has more lines than its header counts"},
      {"--- f\n+++ f\n@@ -1 +1 @@\n-a\n+b\n@@ -5,2 +5,2 @@\n x\n", "f: hunk 2 is cut short"},
  };
  for (const auto& [text, want] : cases) {
    auto files = ParseDiff(text);
    ASSERT_FALSE(files) << text;
    EXPECT_EQ(files.error().Message(), want) << text;
  }
}

// Markdown lists also use leading minus and plus signs, so neither those nor a lone @@ are enough
// without the file headers.
TEST(LooksLikeDiff, NeedsBothHeadersAndAHunk) {
  EXPECT_TRUE(LooksLikeDiff("--- a\n+++ b\n@@ -1 +1 @@\n-x\n+y\n"));
  EXPECT_FALSE(LooksLikeDiff("--- a\n+++ b\n"));
  EXPECT_FALSE(LooksLikeDiff("- item\n+ item\n@@\n"));
  EXPECT_FALSE(LooksLikeDiff("int main() {}\n"));
}

}  // namespace
}  // namespace dovrel::changes
