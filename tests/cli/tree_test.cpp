/*
 * Checks which function of a command-line tree runs for given arguments and with which flags.
 * `Recorder` builds a small tree with the commands `version` and `config`; `Run` hands the
 * arguments to `Tree::Execute`, and the chosen run function stores its name and a copy of the
 * flags for the test to compare. A `ran` that is still empty therefore means that parsing failed
 * before a run function was reached. The last test reads the tree's description without executing
 * it.
 */
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/commands.hpp"

namespace dovrel::cli {
namespace {

// A tree shaped like the program's, whose run functions record what ran.
// CLI11 parsers are single-use, so every case builds a fresh one.
struct Recorder {
  // The run functions capture `this`, so a Recorder has to stay where it was built; a copy's tree
  // would still record into the original.
  Recorder() {
    // Persistent means accepted before and after a command name. The two values are listed in the
    // description but do not limit the input: a case below passes `config` as the theme and gets
    // it back.
    tree.AddPersistent("--theme", &tree.Flags().theme, "color theme", {"dovrel", "mono"});
    tree.Root().add_flag("--no-intro", tree.Flags().no_intro, "skip the startup animation");
    tree.SetRootRun([this](const Context&, const RootFlags& f) { return Record("root", f); });
    for (const char* name : {"version", "config"}) {
      // The lambda copies the pointer `name`, not the text. That works because the names are
      // string literals, which outlive the loop.
      tree.Add(name, std::string("help of ") + name,
               [this, name](const Context&, const RootFlags& f) { return Record(name, f); });
    }
  }

  Result<> Record(std::string name, const RootFlags& f) {
    ran = name;
    flags = f;
    return {};
  }

  // `args` starts after the program name; an empty list runs the root.
  Result<> Run(std::vector<std::string> args) { return tree.Execute(Context::Background(), args); }

  Tree tree{"dovrel", "dovrel [\"task\"]", "root help"};
  std::string ran;
  RootFlags flags;
};

// `config` is a command just as the first word: in `explain the config command` it stays part of
// the task. After `--` nothing is read as a flag or command, so `-- --theme=` runs the root with
// the single word `--theme=` and leaves the theme empty.
TEST(TreeTest, OnlyTheFirstWordNamesACommand) {
  const struct {
    std::vector<std::string> args;
    std::string ran;
    std::vector<std::string> words;
    std::string theme;
  } cases[] = {
      {{"fix", "the", "failing", "test"}, "root", {"fix", "the", "failing", "test"}, ""},
      {{"fix the failing test"}, "root", {"fix the failing test"}, ""},
      {{"explain", "the", "config", "command"}, "root", {"explain", "the", "config", "command"}, ""},
      {{"config"}, "config", {}, ""},
      {{"--theme", "mono", "version"}, "version", {}, "mono"},
      {{"--theme", "config", "fix"}, "root", {"fix"}, "config"},  // a flag's value is not a word
      {{"--theme=mono", "config"}, "config", {}, "mono"},
      {{"config", "--theme", "mono"}, "config", {}, "mono"},
      // An empty value means "no override" however it is spelled.
      {{"--theme=", "config"}, "config", {}, ""},
      {{"config", "--theme="}, "config", {}, ""},
      {{"--theme", "", "config"}, "config", {}, ""},
      {{"--theme=", "fix", "it"}, "root", {"fix", "it"}, ""},
      {{"--", "--theme="}, "root", {"--theme="}, ""},
      {{"--", "config"}, "root", {"config"}, ""},
      {{}, "root", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Recorder r;
    ASSERT_TRUE(r.Run(c.args));
    EXPECT_EQ(r.ran, c.ran);
    EXPECT_EQ(r.flags.theme, c.theme);
    EXPECT_EQ(r.tree.Words(), c.words);
  }
}

// The flag is refused on both sides of the command name, with the same message. CLI11 by itself
// takes a parent's flag before a subcommand, so `--no-intro config` is the order that needs a
// check of its own.
TEST(TreeTest, RootOnlyFlagIsRefusedBesideAnyCommand) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--no-intro", "config"}, std::vector<std::string>{"config", "--no-intro"},
        std::vector<std::string>{"version", "--theme", "x", "--no-intro"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Recorder r;
    auto out = r.Run(args);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().Message(), "The following argument was not expected: --no-intro");
    EXPECT_EQ(r.ran, "");
  }
}

TEST(TreeTest, RootOnlyFlagWorksWithoutCommand) {
  Recorder r;
  ASSERT_TRUE(r.Run({"--no-intro"}));
  EXPECT_EQ(r.ran, "root");
  EXPECT_TRUE(r.flags.no_intro);
}

// CLI11 reports bad input by throwing; here it has to come back as the error of the Result.
// `config extra` fails because free words belong to the root alone.
TEST(TreeTest, ParserErrorsAreValues) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--bogus"}, "The following argument was not expected: --bogus"},
      {{"config", "extra"}, "The following argument was not expected: extra"},
      {{"--theme"}, "--theme: 1 required TEXT missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Recorder r;
    auto out = r.Run(c.args);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().Message(), c.message);
    EXPECT_EQ(r.ran, "");
  }
}

TEST(TreeTest, RunErrorsComeBackUnchanged) {
  Recorder r;
  r.tree.Add("fail", "f", [](const Context&, const RootFlags&) -> Result<> { return Fail("boom"); });
  auto out = r.Run({"fail"});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().Message(), "boom");
}

TEST(TreeTest, DescribeListsCommandsInOrderWithPersistentFlags) {
  Recorder r;
  TreeInfo info = r.tree.Describe();
  EXPECT_EQ(info.root.name, "dovrel");
  EXPECT_EQ(info.root.usage, "dovrel [\"task\"]");
  // Fatal on purpose: the lines below index the first two commands.
  ASSERT_EQ(info.commands.size(), 2u);
  EXPECT_EQ(info.commands[0].name, "version");
  EXPECT_EQ(info.commands[1].name, "config");
  EXPECT_EQ(info.commands[1].help, "help of config");
  // Returns a pointer into the command's own flag list, valid as long as `info` lives; null means
  // the flag is not listed.
  auto find = [](const CommandInfo& c, const std::string& name) -> const FlagInfo* {
    for (const auto& f : c.flags) {
      if (f.long_name == name) return &f;
    }
    return nullptr;
  };
  for (const CommandInfo* c : {&info.root, &info.commands[0], &info.commands[1]}) {
    SCOPED_TRACE(c->name);
    const FlagInfo* theme = find(*c, "--theme");
    ASSERT_NE(theme, nullptr);
    EXPECT_TRUE(theme->persistent);
    EXPECT_TRUE(theme->takes_value);
    EXPECT_EQ(theme->values, (std::vector<std::string>{"dovrel", "mono"}));
    EXPECT_NE(find(*c, "--help"), nullptr);
    // Compares addresses: the flag must be present exactly when `c` is the root.
    EXPECT_EQ(find(*c, "--no-intro") != nullptr, c == &info.root);
  }
  const FlagInfo* no_intro = find(info.root, "--no-intro");
  EXPECT_FALSE(no_intro->takes_value);
  EXPECT_FALSE(no_intro->persistent);
}

}  // namespace
}  // namespace dovrel::cli
