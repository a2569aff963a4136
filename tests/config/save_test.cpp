/*
 * Changes single settings in the user's file and checks the resulting bytes as well as the
 * reported errors. A save creates the file from the template when it is missing, finds the key by
 * TOML's rules, replaces its value or inserts a new line, and writes through a symlink to its
 * target. The rest of the text has to stay as it was, and a refused or failed save has to leave
 * the old file in place.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "config/config.hpp"
#include "config/internal.hpp"
#include "support/temp_home.hpp"

namespace dovrel::config {
namespace {

using SaveTest = testing::TempHomeTest;

// Builds an expected text by changing the first occurrence of from. If from is missing, the test
// fails but the text comes back unchanged, because string::replace would throw for npos.
std::string Replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  auto at = out.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

TEST_F(SaveTest, ReplacesOnlyTheSettingsLine) {
  ASSERT_TRUE(SaveUserModel("deepseek-reasoner"));
  std::string want(Replaced(kConfigTemplate, "model = \"deepseek-chat\"", "model = \"deepseek-reasoner\""));
  EXPECT_EQ(Read(UserFile()), want);
  EXPECT_EQ(Mode(UserFile()), 0600u);
  EXPECT_EQ(Load(Cwd()).cfg.model, "deepseek-reasoner");
}

// Everything from the key to the end of its value is rewritten as key = value, so a quoted key or
// odd spacing becomes plain, while the indent, a comment after the value and \r\n stay. A new key
// goes on top because TOML would read it as part of [rpc] if it came after that header.
TEST_F(SaveTest, EditsFollowTheLineRules) {
  const struct {
    const char* name;
    const char* before;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      {"missing key goes on top, before tables", "theme = \"mono\"\n[rpc]\nenabled = true\n", "intro", "false",
       "intro = false\ntheme = \"mono\"\n[rpc]\nenabled = true\n"},
      {"a comment after the value stays", "# intro = true\nintro = true # play it\nmodel = \"x\"\n", "intro", "false",
       "# intro = true\nintro = false # play it\nmodel = \"x\"\n"},
      {"blanks around the equals sign", "theme\t  = \"mono\"\n", "theme", "\"midnight\"", "theme = \"midnight\"\n"},
      {"a longer key is another key", "introduction = 1\n", "intro", "true", "intro = true\nintroduction = 1\n"},
      {"windows line ends survive", "model = \"a\"\r\ntheme = \"b\"\r\n", "model", "\"cc\"",
       "model = \"cc\"\r\ntheme = \"b\"\r\n"},
      {"replacement text is literal", "theme = \"a\"\n", "theme", "\"$&$1\"", "theme = \"$&$1\"\n"},
      {"empty file", "", "theme", "\"mono\"", "theme = \"mono\"\n"},
      // Where the key is comes from the TOML parser, not from the look of a line.
      {"a table's key of the same name is another key", "[r]\ntheme = \"\"\n", "theme", "\"mono\"",
       "theme = \"mono\"\n[r]\ntheme = \"\"\n"},
      {"indented key keeps its indent", "  theme = \"mono\"\n[rpc]\n", "theme", "\"dovrel\"",
       "  theme = \"dovrel\"\n[rpc]\n"},
      {"quoted key", "x = 1\n\"theme\" = \"mono\" # mine\n", "theme", "\"dovrel\"",
       "x = 1\ntheme = \"dovrel\" # mine\n"},
      {"byte-order mark stays first", "\xEF\xBB\xBFtheme = \"mono\"\n", "theme", "\"dovrel\"",
       "\xEF\xBB\xBFtheme = \"dovrel\"\n"},
      {"byte-order mark before a new key", "\xEF\xBB\xBF[rpc]\n", "intro", "true", "\xEF\xBB\xBFintro = true\n[rpc]\n"},
      {"multi-line value is replaced whole", "theme = \"\"\"mono\n\"\"\"\nintro = true\n", "theme", "\"dovrel\"",
       "theme = \"dovrel\"\nintro = true\n"},
      {"a key = line inside another value is text", "notes = \"\"\"\ntheme = \"a\"\n\"\"\"\ntheme = \"b\"\n", "theme",
       "\"c\"", "notes = \"\"\"\ntheme = \"a\"\n\"\"\"\ntheme = \"c\"\n"},
      {"wide characters before the key on the line's left", "a = \"\u00e9\u4e16\"\ntheme = \"\u00e9\" # \u00fc\n",
       "theme", "\"x\"", "a = \"\u00e9\u4e16\"\ntheme = \"x\" # \u00fc\n"},
      {"inline table becomes the value", "theme = { a = 1 }\n", "theme", "\"mono\"", "theme = \"mono\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(UserFile(), c.before);
    // The value is passed as TOML text, so a string brings its own quotes while false stands bare.
    ASSERT_TRUE(SaveUserSetting(c.key, c.value));
    EXPECT_EQ(Read(UserFile()), c.after);
  }
}

TEST_F(SaveTest, LongValueLineIsEditedWithoutDeepRecursion) {
  // A backtracking matcher recursed once per character here and overflowed
  // the stack at about 26 KB of line.
  const std::string long_value(4 << 20, 'm');
  Write(UserFile(), "theme = \"" + long_value + "\"\n[rpc]\n");
  ASSERT_TRUE(SaveUserSetting("theme", "\"mono\""));
  EXPECT_EQ(Read(UserFile()), "theme = \"mono\"\n[rpc]\n");
}

// A save is refused when the file does not parse, when theme is a table in one of three spellings,
// or when the new value would spoil the file. In the last row the value contains a line break, so
// it would add a second, unfinished setting y.
TEST_F(SaveTest, FilesThatCannotBeEditedSafelyAreRefusedUntouched) {
  const struct {
    const char* before;
    const char* value;
    std::string message;
  } cases[] = {
      {"intro = true\nintro = true\n", "false",
       "parse {}: line 2, column 9: error while parsing key-value pair: cannot redefine"},
      {"theme = \"mono\n", "\"x\"", "parse {}: line 1, column "},
      {"[theme]\nx = 1\n", "\"x\"", "save theme: theme is a table in {}, not a setting"},
      {"theme.x = 1\n", "\"x\"", "save theme: theme is a table in {}, not a setting"},
      {"[[theme]]\n", "\"x\"", "save theme: theme is a table in {}, not a setting"},
      {"theme = \"a\"\n", "\"unterminated", "save theme: {} cannot be edited safely; change it by hand"},
      {"x = 1\n", "1\ny = [", "save theme: {} cannot be edited safely; change it by hand"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    Write(UserFile(), c.before);
    auto r = SaveUserSetting("theme", c.value);
    ASSERT_FALSE(r);
    // fmt::runtime is needed because the pattern is picked at run time, which rules out fmt's
    // compile-time check. Braces in a message are read as placeholders, so a row may use them only
    // for the path.
    std::string want = fmt::format(fmt::runtime(c.message), UserFile());
    EXPECT_EQ(r.error().Message().substr(0, want.size()), want) << r.error().Message();
    EXPECT_EQ(Read(UserFile()), c.before);
  }
}

TEST_F(SaveTest, ASymlinkedSettingsFileIsWrittenThroughToItsTarget) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    std::string target;  // where the real file lives
    std::string link;    // what the link says (absolute, relative, or through another link)
  } cases[] = {
      {"absolute", Home() + "/dotfiles/dovrel.toml", Home() + "/dotfiles/dovrel.toml"},
      {"relative", Home() + "/dotfiles/dovrel.toml", "../dotfiles/dovrel.toml"},
      {"a link to a link", Home() + "/dotfiles/dovrel.toml", Home() + "/dotfiles/current.toml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Home() + "/.dovrel");
    fs::remove_all(Home() + "/dotfiles");
    Write(c.target, "# mine\nintro = true\n");
    // Only the third row needs this middle link. The relative link is resolved from the folder
    // that holds it, so ../dotfiles seen from .dovrel is the dotfiles folder in Home().
    if (c.link != c.target && !c.link.starts_with("..")) fs::create_symlink(c.target, c.link);
    fs::create_directories(Home() + "/.dovrel");
    fs::create_symlink(c.link, UserFile());
    ASSERT_TRUE(SaveUserSetting("intro", "false"));
    // Renaming a new file over the link's own path would turn the link into a plain file; this
    // check would catch that.
    EXPECT_TRUE(fs::is_symlink(UserFile()));
    EXPECT_EQ(Read(c.target), "# mine\nintro = false\n");
    EXPECT_EQ(Mode(c.target), 0600u);
  }
}

TEST_F(SaveTest, CreatesTheUserFileFirstWhenMissing) {
  ASSERT_TRUE(SaveUserSetting("theme", "\"mono\""));
  EXPECT_EQ(Read(UserFile()), Replaced(kConfigTemplate, "theme = \"dovrel\"", "theme = \"mono\""));
  EXPECT_EQ(Mode(Home() + "/.dovrel"), 0700u);
}

// The file keeps the alias and each load translates it, so a later change to what the alias stands
// for also reaches settings saved earlier.
TEST_F(SaveTest, AliasesAreStoredAsTypedAndTranslatedOnLoad) {
  ASSERT_TRUE(SaveUserModel("dovrel-think"));
  EXPECT_NE(Read(UserFile()).find("\nmodel = \"dovrel-think\"\n"), std::string::npos);
  EXPECT_EQ(Load(Cwd()).cfg.model, "deepseek-reasoner");
}

// A refused name must not reach the file. The third one contains a quote, which would end the TOML
// string early if it were written as it stands.
TEST_F(SaveTest, InvalidModelIsRefusedAndFileUntouched) {
  Write(UserFile(), "model = \"deepseek-chat\"\n");
  for (const char* bad : {"Big-Model", "x", "a\"b"}) {
    SCOPED_TRACE(bad);
    auto r = SaveUserModel(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message().rfind("invalid model \"", 0), 0u);
  }
  EXPECT_EQ(SaveUserModel("Big-Model").error().Message(), "invalid model \"Big-Model\"");
  EXPECT_EQ(Read(UserFile()), "model = \"deepseek-chat\"\n");
}

TEST_F(SaveTest, ReadFailureIsReturnedUnchanged) {
  std::filesystem::create_directories(UserFile());  // a folder where the file should be
  auto r = SaveUserSetting("theme", "\"midnight\"");
  ASSERT_FALSE(r);
  // The read error comes back without a prefix, unlike in Load, which puts parse and the path
  // before it for a project file.
  EXPECT_EQ(r.error().Message(), "read " + UserFile() + ": is a directory");
}

// The old file is written before the limit is set, since its 15 bytes are over 8 as well; the new
// text needs 19. The limit's guard ends with the inner block, ahead of the checks on the folder.
TEST_F(SaveTest, FailedWriteLeavesTheOldFileAndNoLeftovers) {
  const std::string old = "theme = \"mono\"\n";
  Write(UserFile(), old);
  {
    // A file-size limit makes the write fail part-way, even for root.
    testing::FileSizeLimit limit(8);
    auto r = SaveUserSetting("theme", "\"midnight\"");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message(), "write " + UserFile() + ": file too large");
  }
  EXPECT_EQ(Read(UserFile()), old);
  // The one entry is the settings file itself; a second would be a temporary file left behind by
  // the failed write.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(Home() + "/.dovrel"), std::filesystem::directory_iterator()),
      1);
}

}  // namespace
}  // namespace dovrel::config
