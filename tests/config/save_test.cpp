#include <gtest/gtest.h>

#include <string>

#include "config/config.hpp"
#include "config/internal.hpp"
#include "support/temp_home.hpp"

namespace dovrel::config {
namespace {

using SaveTest = testing::TempHomeTest;

std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  auto at = out.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

TEST_F(SaveTest, ReplacesOnlyTheSettingsLine) {
  ASSERT_TRUE(SaveUserModel("deepseek-reasoner"));
  std::string want(Replaced(configTemplate, "model = \"deepseek-chat\"", "model = \"deepseek-reasoner\""));
  EXPECT_EQ(read(userFile()), want);
  EXPECT_EQ(mode(userFile()), 0600u);
  EXPECT_EQ(Load(cwd()).cfg.Model, "deepseek-reasoner");
}

TEST_F(SaveTest, EditsFollowTheLineRules) {
  const struct {
    const char* name;
    const char* before;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      {"missing key goes on top, before tables", "theme = \"mono\"\n[rpc]\nenabled = true\n",
       "intro", "false", "intro = false\ntheme = \"mono\"\n[rpc]\nenabled = true\n"},
      {"trailing comment is lost with the old value",
       "# intro = true\nintro = true # play it\nmodel = \"x\"\n", "intro", "false",
       "# intro = true\nintro = false\nmodel = \"x\"\n"},
      {"blanks around the equals sign", "theme\t  = \"mono\"\n", "theme", "\"midnight\"",
       "theme = \"midnight\"\n"},
      {"only the first match", "intro = true\nintro = true\n", "intro", "false",
       "intro = false\nintro = true\n"},
      {"a longer key is another key", "introduction = 1\n", "intro", "true",
       "intro = true\nintroduction = 1\n"},
      {"windows line ends survive", "model = \"a\"\r\ntheme = \"b\"\r\n", "model", "\"cc\"",
       "model = \"cc\"\r\ntheme = \"b\"\r\n"},
      {"replacement text is literal", "theme = \"a\"\n", "theme", "\"$&$1\"",
       "theme = \"$&$1\"\n"},
      {"empty file", "", "theme", "\"mono\"", "theme = \"mono\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(userFile(), c.before);
    ASSERT_TRUE(SaveUserSetting(c.key, c.value));
    EXPECT_EQ(read(userFile()), c.after);
  }
}

TEST_F(SaveTest, CreatesTheUserFileFirstWhenMissing) {
  ASSERT_TRUE(SaveUserSetting("theme", "\"mono\""));
  EXPECT_EQ(read(userFile()), Replaced(configTemplate, "theme = \"dovrel\"", "theme = \"mono\""));
  EXPECT_EQ(mode(home() + "/.dovrel"), 0700u);
}

TEST_F(SaveTest, AliasesAreStoredAsTypedAndTranslatedOnLoad) {
  ASSERT_TRUE(SaveUserModel("dovrel-think"));
  EXPECT_NE(read(userFile()).find("\nmodel = \"dovrel-think\"\n"), std::string::npos);
  EXPECT_EQ(Load(cwd()).cfg.Model, "deepseek-reasoner");
}

TEST_F(SaveTest, InvalidModelIsRefusedAndFileUntouched) {
  write(userFile(), "model = \"deepseek-chat\"\n");
  for (const char* bad : {"Big-Model", "x", "a\"b"}) {
    SCOPED_TRACE(bad);
    auto r = SaveUserModel(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message().rfind("invalid model \"", 0), 0u);
  }
  EXPECT_EQ(SaveUserModel("Big-Model").error().Message(), "invalid model \"Big-Model\"");
  EXPECT_EQ(read(userFile()), "model = \"deepseek-chat\"\n");
}

TEST_F(SaveTest, ReadFailureIsReturnedUnchanged) {
  std::filesystem::create_directories(userFile());  // a folder where the file should be
  auto r = SaveUserSetting("theme", "\"midnight\"");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "read " + userFile() + ": is a directory");
}

TEST_F(SaveTest, FailedWriteLeavesTheOldFileAndNoLeftovers) {
  const std::string old = "theme = \"mono\"\n";
  write(userFile(), old);
  {
    // A file-size limit makes the write fail part-way, even for root.
    testing::FileSizeLimit limit(8);
    auto r = SaveUserSetting("theme", "\"midnight\"");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message(), "write " + userFile() + ": file too large");
  }
  EXPECT_EQ(read(userFile()), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home() + "/.dovrel"),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace dovrel::config
