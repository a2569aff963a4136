// "/copy … > PATH": the argument's two halves, and the file written below
// the project folder as attachments find theirs.
#include "repl/copy_target.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_home.hpp"

namespace dovrel::repl {
namespace {

// A missing path and an empty one differ: without an arrow there is no value, while a lone ">"
// gives an empty path that the writer can refuse. Spaces around both halves go, and so do the
// quotes that let a path hold a space.
TEST(CopyTargetTest, ArgumentIsCutAtTheArrow) {
  struct {
    const char* arg;
    const char* what;
    std::optional<std::string_view> path;
  } cases[] = {
      {"", "", std::nullopt},
      {"code 2", "code 2", std::nullopt},
      {"> notes.md", "", "notes.md"},
      {">notes.md", "", "notes.md"},
      {"code 2 >  run.sh ", "code 2", "run.sh"},
      {"code > \"my file.sh\"", "code", "my file.sh"},
      {">", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const CopyTarget t = SplitCopyTarget(c.arg);
    EXPECT_EQ(t.what, c.what);
    EXPECT_EQ(t.path, c.path);
  }
}

class CopyFileTest : public ::dovrel::testing::TempHomeTest {};

TEST_F(CopyFileTest, WritesTheWholeTextBelowTheProjectFolder) {
  std::filesystem::create_directories(Cwd() + "/docs");
  // Longer than the new text, so that a write which did not cut the old file would leave its end
  // behind.
  Write(Cwd() + "/docs/old.md", "an older and longer text that must go entirely");
  struct {
    const char* path;
    std::string file;  // where it must land
  } cases[] = {
      {"answer.md", Cwd() + "/answer.md"},
      {"docs/old.md", Cwd() + "/docs/old.md"},   // replaced whole
      {"/docs/abs.md", Cwd() + "/docs/abs.md"},  // an absolute-looking path stays in the project
      {"docs/../up.md", Cwd() + "/up.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto written = WriteCopy(Cwd(), c.path, "line 1\nline 2\n");
    ASSERT_TRUE(written) << written.error().Message();
    // The path comes back as the user typed it, not as the full path it resolved to.
    EXPECT_EQ(*written, c.path);
    // A text that already ends in a line break does not get a second one.
    EXPECT_EQ(Read(c.file), "line 1\nline 2\n");
    EXPECT_EQ(Mode(c.file), 0644U);
  }
  // a code block comes without its last line break; the file gets one
  ASSERT_TRUE(WriteCopy(Cwd(), "run.sh", "echo hi"));
  EXPECT_EQ(Read(Cwd() + "/run.sh"), "echo hi\n");
}

// An empty path and an existing folder are refused before any write, and the message repeats the
// path as given, with its slash.
TEST_F(CopyFileTest, RefusesWhatIsNoFile) {
  std::filesystem::create_directories(Cwd() + "/docs");
  struct {
    const char* path;
    const char* error;
  } cases[] = {
      {"", "no file name after >"},
      {"docs", "docs is a folder"},
      {"docs/", "docs/ is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto written = WriteCopy(Cwd(), c.path, "text");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().Message(), c.error);
  }
  // Missing folders are not created: the write fails with an error that names the path, and the
  // folder is still absent afterwards.
  auto missing = WriteCopy(Cwd(), "nowhere/x.md", "text");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().Message().find("nowhere"), std::string::npos) << missing.error().Message();
  EXPECT_FALSE(std::filesystem::exists(Cwd() + "/nowhere"));
}

}  // namespace
}  // namespace dovrel::repl
