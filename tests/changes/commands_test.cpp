/*
 * Checks how a shell command is taken from an answer's code blocks and when its text is flagged as
 * destructive. Blocks are first judged one at a time by their language and the platform, then a
 * list of them is narrowed to one command or a message saying why not. The destructive check works
 * on the command text alone, so nothing is run here and the cases need no files.
 */
#include "changes/commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dovrel::changes {
namespace {

// In a console block only the lines after a "$ " prompt are commands, and the rest is output to be
// dropped: four lines with two prompts give "make\n./run --fast". Without a prompt there is no
// command at all. PowerShell blocks count only when the windows flag is set, and a block without a
// language is not taken for shell.
TEST(ShellCommand, ShellBlocksAndConsolePrompts) {
  struct Case {
    markdown::CodeBlock block;
    bool windows;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {{"make test", "bash", ""}, false, "make test"},
      {{"ls\npwd", "sh", ""}, false, "ls\npwd"},
      {{"ls", "zsh", ""}, false, "ls"},
      {{"ls", "shell", ""}, false, "ls"},
      {{"$ make\nbuilt 3 targets\n$ ./run --fast\nok", "console", ""}, false, "make\n./run --fast"},
      {{"built 3 targets", "console", ""}, false, std::nullopt},
      {{"Get-ChildItem", "powershell", ""}, true, "Get-ChildItem"},
      {{"Get-ChildItem", "powershell", ""}, false, std::nullopt},
      {{"int main() {}", "cpp", ""}, false, std::nullopt},
      {{"ls", "", ""}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellCommand(c.block, c.windows), c.want) << c.block.info << ": " << c.block.code;
  }
}

// Without a number the choice must be unambiguous: a single shell block is taken even beside other
// code, but two are refused.
TEST(ProposedCommand, PicksOneBlockOrSaysWhy) {
  const std::vector<markdown::CodeBlock> one = {{"int x;", "c", ""}, {"make", "bash", ""}};
  auto only = ProposedCommand(one, std::nullopt, false);
  ASSERT_TRUE(only);
  EXPECT_EQ(*only, "make");

  // Block numbers start at 1 and count all code blocks, not just the shell ones. The shell blocks
  // here are 1 and 3, so 3 picks "pwd" although it is the second shell block.
  const std::vector<markdown::CodeBlock> several = {{"ls", "bash", ""}, {"int x;", "c", ""}, {"pwd", "sh", ""}};
  const std::vector<std::pair<std::optional<size_t>, std::string>> refusals = {
      {std::nullopt, "the last answer has 2 shell blocks (1, 3): /run N picks one"},
      {2, "code block 2 is not a shell block"},
      {4, "no code block 4 · the last answer has 3"},
  };
  for (const auto& [n, want] : refusals) {
    auto got = ProposedCommand(several, n, false);
    ASSERT_FALSE(got) << want;
    EXPECT_EQ(got.error().Message(), want);
  }
  auto third = ProposedCommand(several, 3, false);
  ASSERT_TRUE(third);
  EXPECT_EQ(*third, "pwd");
  auto none = ProposedCommand({{"x", "c", ""}}, std::nullopt, false);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Message(), "no shell command in the last answer");
}

// A flag must be found wherever it stands among a command's words, as in "rm -f a b -r c", and in
// later commands joined by && or a line break.
TEST(DestructiveReason, FlagsWhatDestroysDataAndOnlyThat) {
  const std::vector<std::pair<std::string, std::string>> destructive = {
      {"rm -rf build", "recursive delete"},
      {"rm -r build", "recursive delete"},
      {"rm -fR /tmp/x", "recursive delete"},
      {"sudo rm --recursive x", "recursive delete"},
      {"rm -f a b -r c", "recursive delete"},
      {"cd x && rm -rf .", "recursive delete"},
      {"make\nrm -rf out", "recursive delete"},
      {"Remove-Item .\\out -Recurse -Force", "recursive delete"},
      {"rmdir /s /q build", "recursive delete"},
      {"find . -name '*.o' -delete", "recursive delete"},
      {"git reset --hard HEAD~1", "git reset --hard"},
      {"git -C repo reset --hard", "git reset --hard"},
      {"git clean -fdx", "git clean -f"},
      {"git clean -d -f", "git clean -f"},
      {"cat img > /dev/sda", "writes to a block device"},
      {"echo x >/dev/nvme0n1", "writes to a block device"},
      {"mkfs.ext4 /dev/sdb1", "mkfs"},
      {"sudo mkfs -t vfat /dev/sdc", "mkfs"},
      {"dd if=disk.img of=/dev/sdb bs=4M", "dd of="},
  };
  for (const auto& [command, want] : destructive) {
    const auto reason = DestructiveReason(command);
    ASSERT_TRUE(reason) << command;
    EXPECT_EQ(*reason, want) << command;
  }
  // Near misses that must stay unflagged. In "rm a.txt && ls -R" the flag belongs to another
  // command than rm, so flags may not be carried across a separator, and /dev/null is a device
  // path but not a block device.
  for (const std::string command :
       {"rm file.txt", "rm -f a.o", "git reset HEAD file", "git clean -n", "ls -R", "echo x > /dev/null",
        "grep -r foo .", "dd if=a", "npm run format", "cp -r a b", "chmod -R u+w .", "terraform -destroy-plan",
        "rm a.txt && ls -R", "git status; clean -f"}) {
    EXPECT_EQ(DestructiveReason(command), std::nullopt) << command;
  }
}

}  // namespace
}  // namespace dovrel::changes
