/*
 * Follows an editor setting from the environment to a finished edit. The command is chosen from
 * VISUAL, EDITOR or a default, split into words without running a shell, and started with the file
 * as its last argument. The run tests use sh as the editor, so they need no terminal.
 */
#include "platform/editor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_home.hpp"

namespace dovrel::platform {
namespace {

TEST(CommandWordsTest, SplitsAsAShellWouldAPlainCommand) {
  using Words = std::vector<std::string>;
  // A quoted empty string is still a word, while blanks alone give none. In 'it\'s the backslash
  // is plain text, so the second quote closes the string and the s joins on: it\s.
  struct {
    std::string command;
    Words words;
  } cases[] = {
      {"vi", {"vi"}},
      {"code --wait", {"code", "--wait"}},
      {"  emacs   -nw  ", {"emacs", "-nw"}},
      {"\"/opt/My Editor/bin/ed\" -x", {"/opt/My Editor/bin/ed", "-x"}},
      {"ed 'a b' c\\ d", {"ed", "a b", "c d"}},
      {"ed 'it\\'s", {"ed", "it\\s"}},  // no escapes inside single quotes
      {"ed \"say \\\"hi\\\"\"", {"ed", "say \"hi\""}},
      {"ed ''", {"ed", ""}},
      {"", {}},
      {" \t", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(CommandWords(c.command), c.words);
  }
}

TEST(EditorCommandTest, VisualThenEditorThenTheDefault) {
  struct {
    std::optional<std::string> visual, editor;
    std::string want;
  } cases[] = {
      {"nano", "vim", "nano"},
      {std::nullopt, "vim -u NONE", "vim -u NONE"},
      {" ", "vim", "vim"},
      {std::nullopt, std::nullopt, DefaultEditor()},
  };
  for (const auto& c : cases) {
    dovrel::testing::ScopedEnv visual("VISUAL", c.visual);
    dovrel::testing::ScopedEnv editor("EDITOR", c.editor);
    EXPECT_EQ(EditorCommand(), c.want);
  }
}

TEST(RunEditorTest, WaitsAndReportsHowTheEditorEnded) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string file = (dir / "dovrel-editor-test.txt").string();
  std::ofstream(file) << "before";
  // With sh -c the argument after the script becomes $0, so the script writes to the file that
  // RunEditor appended. Reading "after" straight away shows that the call waited.
  ASSERT_TRUE(RunEditor({"sh", "-c", "printf after > \"$0\""}, file).has_value());
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "after");
  auto failed = RunEditor({"sh", "-c", "exit 3"}, file);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().Message(), "sh exited with status 3");
  auto missing = RunEditor({"/nonexistent/editor"}, file);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Message().substr(0, 26), "start /nonexistent/editor:");
  EXPECT_EQ(RunEditor({}, file).error().Message(), "editor: empty command");
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace dovrel::platform
