/*
 * Checks how code blocks of an answer become proposed file changes. A block counts either as a
 * diff, which may propose several files, or as a whole file, whose path comes from its info string
 * or the line above the fence. Block numbers are carried along so that a user can pick one block
 * and messages can name it. The last test covers the markdown step that supplies these records.
 */
#include "changes/proposal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/code_blocks.hpp"

namespace dovrel::changes {
namespace {

// Each block is written as code, info string and the line above. Emphasis, backticks and a
// trailing colon are stripped from the line above in any of the nestings shown, and the info
// string wins when both name a path. A bare "Makefile" is refused because a single word without a
// dot or folder cannot be told from prose.
TEST(WholeFilePath, FromInfoStringOrTheLineAbove) {
  const std::vector<std::pair<markdown::CodeBlock, std::string>> cases = {
      {{"x", "cpp src/main.cpp", ""}, "src/main.cpp"},
      {{"x", "python path=tools/run.py", ""}, "tools/run.py"},
      {{"x", "path=Makefile.in", ""}, "Makefile.in"},
      {{"x", "cpp", "src/main.cpp"}, "src/main.cpp"},
      {{"x", "cpp", "`src/main.cpp`"}, "src/main.cpp"},
      {{"x", "cpp", "**src/main.cpp**"}, "src/main.cpp"},
      {{"x", "cpp", "**src/main.cpp:**"}, "src/main.cpp"},
      {{"x", "cpp", "`src/main.cpp`:"}, "src/main.cpp"},
      {{"x", "cpp", "**`src/main.cpp`**:"}, "src/main.cpp"},
      {{"x", "", "README.md:"}, "README.md"},
      // Not paths: a sentence, a word without a dot or folder, a language alone.
      {{"x", "cpp", "Here is the new version:"}, ""},
      {{"x", "cpp", "Makefile"}, ""},
      {{"x", "cpp", ""}, ""},
      {{"x", "python title=x", ""}, ""},
      {{"x", "cpp src/a.cpp", "**src/b.cpp**"}, "src/a.cpp"},
  };
  for (const auto& [block, want] : cases) {
    EXPECT_EQ(WholeFilePath(block), want) << "info " << block.info << ", lead " << block.lead;
  }
}

TEST(ProposedChanges, TakesApplicableBlocksInOrder) {
  const std::string diff = "--- a/x.c\n+++ b/x.c\n@@ -1 +1 @@\n-a\n+b\n--- /dev/null\n+++ b/y.c\n@@ -0,0 +1 @@\n+y\n";
  const std::vector<markdown::CodeBlock> blocks = {
      {"ls -l", "bash", ""},
      {diff, "diff", ""},
      {"int z;", "c src/z.c", ""},
      {diff, "", ""},  // a diff without a language is still one
  };
  // The shell block is passed over but still counts, so the first diff is block 2. Its two files
  // share that number, which is why the list has five entries from three applicable blocks.
  auto all = ProposedChanges(blocks, std::nullopt);
  ASSERT_TRUE(all) << all.error().Message();
  std::vector<std::pair<size_t, std::string>> got;
  for (const ProposedFile& file : *all) got.emplace_back(file.block, file.Path());
  const std::vector<std::pair<size_t, std::string>> want = {
      {2, "x.c"}, {2, "y.c"}, {3, "src/z.c"}, {4, "x.c"}, {4, "y.c"}};
  EXPECT_EQ(got, want);
  // The code of a block comes without its last line break, so one is added to make a complete file
  // text.
  EXPECT_EQ((*all)[2].content, "int z;\n");

  auto third = ProposedChanges(blocks, 3);
  ASSERT_TRUE(third);
  ASSERT_EQ(third->size(), 1U);
  EXPECT_EQ(third->front().Path(), "src/z.c");
}

// Asking for one block gives the reason that block fails, while asking for all gives a general
// message. Numbers start at 1, so 0 is refused in the same way as a number past the end.
TEST(ProposedChanges, SaysWhyNothingApplies) {
  const std::vector<markdown::CodeBlock> blocks = {{"ls -l", "bash", ""}, {"oops", "diff", ""}};
  const std::vector<std::pair<std::optional<size_t>, std::string>> cases = {
      {1, "code block 1 is neither a diff nor a whole file"},
      {2, "code block 2: no file header"},
      {3, "no code block 3 · the last answer has 2"},
      {0, "no code block 0 · the last answer has 2"},
  };
  for (const auto& [only, want] : cases) {
    auto got = ProposedChanges(blocks, only);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().Message(), want);
  }
  auto none = ProposedChanges({{"ls", "bash", ""}}, std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Message(), "no change to apply in the last answer");
}

// The line above is the nearest one with text: blank lines before the fence are skipped, as for
// "`b.h`:", and it is kept with its marks, which are left for the path lookup to strip.
TEST(CodeBlockRecords, CarryInfoAndTheLineAbove) {
  const std::string answer =
      "Change it:\n\n**src/a.c**\n```c\nint a;\n```\n\n`b.h`:\n\n```c\nint b;\n```\n\nThen:\n```diff\n-x\n+y\n```\n";
  const auto blocks = markdown::CodeBlockRecords(answer);
  ASSERT_EQ(blocks.size(), 3U);
  EXPECT_EQ(blocks[0].code, "int a;");
  EXPECT_EQ(blocks[0].info, "c");
  EXPECT_EQ(blocks[0].lead, "**src/a.c**");
  EXPECT_EQ(blocks[1].lead, "`b.h`:");
  EXPECT_EQ(blocks[2].lead, "Then:");
  EXPECT_EQ(blocks[2].info, "diff");
  EXPECT_EQ(markdown::CodeBlocks(answer), (std::vector<std::string>{"int a;", "int b;", "-x\n+y"}));
}

}  // namespace
}  // namespace dovrel::changes
