// Plans, applies and undoes on a real project folder: the path rules, the
// all-or-nothing plan, and an undo that puts back bytes and modes exactly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "changes/journal.hpp"
#include "changes/plan.hpp"
#include "changes/preview.hpp"
#include "changes/proposal.hpp"
#include "support/temp_home.hpp"

namespace dovrel::changes {
namespace {

namespace fs = std::filesystem;

// Keeps the project under Cwd() and the journal under Home(), so the record of an apply lies
// outside the folder being changed and cannot turn up among the project files a test looks at.
class ApplyTest : public testing::TempHomeTest {
 protected:
  std::string At(const std::string& path) const { return Cwd() + "/" + path; }
  std::string Journal() const { return JournalPath(Home() + "/.dovrel", "conv-1"); }

  // Takes the same route as a real answer: markdown to code blocks, blocks to proposed files,
  // proposed files to a plan. The nullopt asks for all applicable blocks. An error from either
  // fallible step comes back through the one Result, so a test can compare the message without
  // knowing which step refused. It only plans; a test has to call ApplyPlan itself before files
  // change.
  Result<std::vector<PlannedFile>> Plan(const std::string& answer) {
    auto proposed = ProposedChanges(markdown::CodeBlockRecords(answer), std::nullopt);
    if (!proposed) return Fail(proposed.error());
    return PlanChanges(Cwd(), *proposed);
  }

  // The body must end in a line break, since the closing fence is appended directly and would
  // otherwise become part of the last diff line.
  static std::string Diff(const std::string& body) { return "```diff\n" + body + "```\n"; }
};

// The mode 0751 is one a newly created file would hardly get by default, so a rewrite that lost
// the mode would show both after the apply and after the undo.
TEST_F(ApplyTest, TwoFilesAppliedAndUndoneExactly) {
  Write(At("a.txt"), "one\ntwo\n");
  Write(At("src/b.sh"), "echo hi\n");
  ::chmod(At("src/b.sh").c_str(), 0751);
  auto p =
      Plan(Diff("--- a/a.txt\n+++ b/a.txt\n@@ -2 +2 @@\n-two\n+TWO\n"
                "--- a/src/b.sh\n+++ b/src/b.sh\n@@ -1 +1,2 @@\n echo hi\n+echo there\n"));
  ASSERT_TRUE(p) << p.error().Message();
  ASSERT_EQ(p->size(), 2U);
  ASSERT_TRUE(ApplyPlan(Cwd(), *p, Journal()));
  EXPECT_EQ(Read(At("a.txt")), "one\nTWO\n");
  EXPECT_EQ(Read(At("src/b.sh")), "echo hi\necho there\n");
  EXPECT_EQ(Mode(At("src/b.sh")), 0751U);
  EXPECT_EQ(Mode(Journal()), 0600U);

  // UndoLast gets nothing but the journal path, so the entry has to lead it to the project folder,
  // the old bytes and the modes. A successful undo also uses its entry up: the second call finds
  // none left and fails instead of repeating the first.
  auto undone = UndoLast(Journal());
  ASSERT_TRUE(undone) << undone.error().Message();
  EXPECT_EQ(undone->paths, (std::vector<std::string>{"a.txt", "src/b.sh"}));
  EXPECT_EQ(Read(At("a.txt")), "one\ntwo\n");
  EXPECT_EQ(Read(At("src/b.sh")), "echo hi\n");
  EXPECT_EQ(Mode(At("src/b.sh")), 0751U);
  auto again = UndoLast(Journal());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().Message(), "nothing to undo");
}

// Undo has to work in both directions here: a file that did not exist before is removed, and a
// deleted one is written again from what was recorded.
TEST_F(ApplyTest, NewAndDeletedFilesComeAndGoBack) {
  Write(At("old.md"), "bye\n");
  auto p =
      Plan(Diff("--- /dev/null\n+++ b/docs/new.md\n@@ -0,0 +1,2 @@\n+# New\n+text\n"
                "--- a/old.md\n+++ /dev/null\n@@ -1 +0,0 @@\n-bye\n"));
  ASSERT_TRUE(p) << p.error().Message();
  ASSERT_TRUE(ApplyPlan(Cwd(), *p, Journal()));
  EXPECT_EQ(Read(At("docs/new.md")), "# New\ntext\n");
  EXPECT_FALSE(fs::exists(At("old.md")));
  ASSERT_TRUE(UndoLast(Journal()));
  EXPECT_FALSE(fs::exists(At("docs/new.md")));
  EXPECT_FALSE(fs::exists(At("docs"))) << "the folder made for the new file goes too";
  EXPECT_EQ(Read(At("old.md")), "bye\n");
}

// The apply makes src/deep and src/deep/er, while src was there before. Undo removes er, which is
// empty once new.c is gone, but must leave deep because mine.txt was put there after the apply.
// Removing created folders recursively would destroy that file.
TEST_F(ApplyTest, UndoKeepsAFolderThatHoldsSomethingElse) {
  fs::create_directories(At("src"));
  auto p = Plan(Diff("--- /dev/null\n+++ b/src/deep/er/new.c\n@@ -0,0 +1 @@\n+int x;\n"));
  ASSERT_TRUE(p) << p.error().Message();
  ASSERT_TRUE(ApplyPlan(Cwd(), *p, Journal()));
  Write(At("src/deep/mine.txt"), "the user's\n");
  ASSERT_TRUE(UndoLast(Journal()));
  EXPECT_FALSE(fs::exists(At("src/deep/er")));
  EXPECT_EQ(Read(At("src/deep/mine.txt")), "the user's\n");
  EXPECT_TRUE(fs::exists(At("src")));
}

// The code blocks carry plain LF lines, so the style has to come from the file being replaced.
// win.txt gets CRLF on its new third line too, and tail.txt ends in "Y" without a break because
// the old text ended in "y" without one. fresh.py has no old file to follow and gets LF and a
// final break.
TEST_F(ApplyTest, WholeFileKeepsLineEndingsFinalBreakAndMode) {
  Write(At("win.txt"), "a\r\nb\r\n");
  Write(At("tail.txt"), "x\ny");
  ::chmod(At("tail.txt").c_str(), 0600);
  // The three blocks name their file in three ways: a bare path in the info string, a bold line
  // above the fence, and path= in the info string.
  auto p =
      Plan("```text win.txt\nA\nB\nC\n```\n\n**tail.txt**\n```\nX\nY\n```\n\n```py path=fresh.py\nprint(1)\n```\n");
  ASSERT_TRUE(p) << p.error().Message();
  ASSERT_TRUE(ApplyPlan(Cwd(), *p, Journal()));
  EXPECT_EQ(Read(At("win.txt")), "A\r\nB\r\nC\r\n");
  EXPECT_EQ(Read(At("tail.txt")), "X\nY");
  EXPECT_EQ(Mode(At("tail.txt")), 0600U);
  EXPECT_EQ(Read(At("fresh.py")), "print(1)\n");
}

// A plan is all or nothing: one refused file makes the whole plan fail, even when the change
// before it could be applied.
TEST_F(ApplyTest, RefusalsNameTheFileAndWriteNothing) {
  Write(At("ok.txt"), "keep\n");
  Write(At("del.txt"), "a\nb\n");
  // The explicit length of 4 is needed because a string built from the bare literal would end at
  // the NUL byte and hold only "a".
  Write(At("bin.dat"), std::string("a\0b\n", 4));
  // 204801 is 200 * 1024 + 1, one byte over the limit named in the message.
  Write(At("big.txt"), std::string(204801, 'x'));
  Write(Home() + "/outside.txt", "secret\n");
  // Two different link cases: out is a linked folder, so out/outside.txt looks inside the project
  // by its text but resolves outside it, while link.txt is itself a link and is refused as such.
  fs::create_symlink(Home(), At("out"));
  fs::create_symlink(Home() + "/outside.txt", At("link.txt"));
  fs::create_directories(At("dir"));
  // This good change goes in front of each bad one, so the loop also shows that an earlier valid
  // file does not let the plan through.
  const std::string first = "--- a/ok.txt\n+++ b/ok.txt\n@@ -1 +1 @@\n-keep\n+changed\n";
  struct Case {
    std::string second;
    std::string want;
  };
  // The del.txt case shows that a deletion must account for the whole file: its one removed line
  // "a" does match, but the file also holds "b", which the diff never showed.
  const std::vector<Case> cases = {
      {"--- a/../home/outside.txt\n+++ b/../home/outside.txt\n@@ -1 +1 @@\n-secret\n+x\n",
       "../home/outside.txt: outside the project folder"},
      {"--- /etc/hosts\n+++ /etc/hosts\n@@ -1 +1 @@\n-a\n+b\n", "/etc/hosts: outside the project folder"},
      {"--- a/out/outside.txt\n+++ b/out/outside.txt\n@@ -1 +1 @@\n-secret\n+x\n",
       "out/outside.txt: outside the project folder"},
      {"--- a/link.txt\n+++ b/link.txt\n@@ -1 +1 @@\n-secret\n+x\n", "link.txt: is a symbolic link"},
      {"--- a/bin.dat\n+++ b/bin.dat\n@@ -1 +1 @@\n-a\n+b\n", "bin.dat: not UTF-8 text"},
      {"--- a/big.txt\n+++ b/big.txt\n@@ -1 +1 @@\n-a\n+b\n", "big.txt: larger than 200 KB"},
      {"--- a/dir\n+++ b/dir\n@@ -1 +1 @@\n-a\n+b\n", "dir: not a regular file"},
      {"--- a/ok.txt\n+++ b/ok.txt\n@@ -1 +1 @@\n-nope\n+x\n", "ok.txt: hunk 1 does not match near line 1"},
      {"--- a/del.txt\n+++ /dev/null\n@@ -1 +0,0 @@\n-a\n", "del.txt: has changed from what the diff shows"},
      {"--- /dev/null\n+++ b/ok.txt\n@@ -0,0 +1 @@\n+x\n", "ok.txt: already exists"},
      {"--- a/missing.txt\n+++ b/missing.txt\n@@ -1 +1 @@\n-a\n+b\n", "missing.txt: no such file"},
      {"--- a/ok.txt\n+++ b/other.txt\n@@ -1 +1 @@\n-keep\n+b\n",
       "other.txt: renames ok.txt (renames are not applied)"},
  };
  for (const Case& c : cases) {
    auto p = Plan(Diff(first + c.second));
    ASSERT_FALSE(p) << c.want;
    EXPECT_EQ(p.error().Message(), c.want);
  }
  // Planning alone must leave no trace, so neither the target files nor the journal may have been
  // touched by the refused plans.
  EXPECT_EQ(Read(At("ok.txt")), "keep\n");
  EXPECT_EQ(Read(Home() + "/outside.txt"), "secret\n");
  EXPECT_FALSE(fs::exists(Journal()));
}

// Undo has to check all files of the entry before it writes the first one. a.txt comes first and
// is unchanged since the apply, so reverting file by file would already have put back "1" before
// b.txt was found to differ.
TEST_F(ApplyTest, UndoRefusesWhenAFileChangedSinceAndRevertsNothing) {
  Write(At("a.txt"), "1\n");
  Write(At("b.txt"), "2\n");
  auto p =
      Plan(Diff("--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-1\n+one\n--- a/b.txt\n+++ b/b.txt\n@@ -1 +1 @@\n-2\n+two\n"));
  ASSERT_TRUE(p);
  ASSERT_TRUE(ApplyPlan(Cwd(), *p, Journal()));
  Write(At("b.txt"), "edited by hand\n");
  auto undone = UndoLast(Journal());
  ASSERT_FALSE(undone);
  EXPECT_EQ(undone.error().Message(), "changed since the apply: b.txt (nothing reverted)");
  EXPECT_EQ(Read(At("a.txt")), "one\n");
  EXPECT_EQ(Read(At("b.txt")), "edited by hand\n");
}

// With a limit of N entries, the loop applies N + 2 times and the file ends up holding N + 2. The
// two oldest entries have been dropped by then, and undo works from the newest: the first returns
// the file to N + 1, the second to N.
TEST_F(ApplyTest, RepeatedUndoGoesFurtherBackAndTheJournalIsBounded) {
  Write(At("n.txt"), "0\n");
  for (int i = 1; i <= static_cast<int>(kMaxJournalEntries) + 2; ++i) {
    auto p = Plan("```text n.txt\n" + std::to_string(i) + "\n```\n");
    ASSERT_TRUE(p) << p.error().Message();
    ASSERT_TRUE(ApplyPlan(Cwd(), *p, Journal()));
  }
  auto entries = ReadJournal(Journal());
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), kMaxJournalEntries);
  ASSERT_TRUE(UndoLast(Journal()));
  EXPECT_EQ(Read(At("n.txt")), std::to_string(kMaxJournalEntries + 1) + "\n");
  ASSERT_TRUE(UndoLast(Journal()));
  EXPECT_EQ(Read(At("n.txt")), std::to_string(kMaxJournalEntries) + "\n");
}

TEST_F(ApplyTest, PreviewCountsAndShowsContext) {
  Write(At("p.txt"), "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
  auto p = Plan(Diff("--- a/p.txt\n+++ b/p.txt\n@@ -5 +5,2 @@\n-5\n+five\n+5b\n"));
  ASSERT_TRUE(p);
  const FilePreview preview = Preview(p->front());
  EXPECT_EQ(preview.added, 2);
  EXPECT_EQ(preview.removed, 1);
  const std::vector<PreviewLine> want = {
      {PreviewKind::Title, "p.txt  +2 -1"}, {PreviewKind::HunkHeader, "@@ -2,7 +2,8 @@"},
      {PreviewKind::Context, " 2"},         {PreviewKind::Context, " 3"},
      {PreviewKind::Context, " 4"},         {PreviewKind::Removed, "-5"},
      {PreviewKind::Added, "+five"},        {PreviewKind::Added, "+5b"},
      {PreviewKind::Context, " 6"},         {PreviewKind::Context, " 7"},
      {PreviewKind::Context, " 8"},
  };
  EXPECT_EQ(preview.lines, want);

  // A planned file holds its path, the state before and the state after. No state before means a
  // new file, and no state after means a deleted one. The absent side of a new file is written as
  // "0,0" in the hunk header.
  const FilePreview created = Preview({"n.txt", std::nullopt, FileState{"a\n", 0644}});
  EXPECT_EQ(created.lines.front().text, "n.txt  new file  +1 -0");
  EXPECT_EQ(created.lines[1].text, "@@ -0,0 +1,1 @@");
  const FilePreview deleted = Preview({"d.txt", FileState{"a\nb\n", 0644}, std::nullopt});
  EXPECT_EQ(deleted.lines.front().text, "d.txt  deleted file  +0 -2");
}

}  // namespace
}  // namespace dovrel::changes
