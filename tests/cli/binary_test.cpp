// The built program seen from outside: arguments in; standard output,
// standard error and exit code out; a throw-away home and project folder.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/run_program.hpp"
#include "config/internal.hpp"
#include "style/style.hpp"
#include "support/temp_home.hpp"

namespace dovrel::cli {
namespace {

using testing::ProgramResult;
using testing::ProgramRun;

class BinaryTest : public dovrel::testing::TempHomeTest {
 protected:
  ProgramResult Dovrel(std::vector<std::string> args, std::vector<std::string> env = {}) {
    ProgramRun run;
    run.args = std::move(args);
    run.env = std::move(env);
    return Run(run);
  }
  // On a terminal (stdout and stderr together) with `env` besides HOME.
  ProgramResult OnTerminal(std::vector<std::string> args, std::vector<std::string> env) {
    ProgramRun run;
    run.args = std::move(args);
    run.env = std::move(env);
    run.terminal = true;
    return Run(run);
  }
  ProgramResult Run(ProgramRun run) {
    run.env.push_back("HOME=" + home());
    if (run.cwd.empty()) run.cwd = cwd();
    return testing::RunProgram(testing::DovrelPath(), run);
  }
  static std::string ErrorLine(const std::string& message) { return "\n  ✗ " + message + "\n\n"; }

  std::string ConfigOutput(const std::string& project_note, const std::string& rows) {
    return "\n  user      " + userFile() + "\n  project   " + projectFile() + project_note + "\n\n" +
           rows + "\n";
  }
};

constexpr const char* kDefaultRows =
    "  api_url   https://api.dovrel.dev\n"
    "  model     deepseek-chat\n"
    "  theme     dovrel\n"
    "  mode      ask\n"
    "  intro     true\n"
    "  rpc       enabled=true private=true\n"
    "  nerd_font false\n"
    "  background auto\n"
    "  render    false\n"
    "  paste_chip_lines 10\n"
    "  paste_chip_chars 1000\n"
    "  network   connect_timeout=15 request_timeout=60 idle_timeout=300 ca_file=\"\"\n";

TEST_F(BinaryTest, VersionShowsBuildValuesAndLoadsNoConfiguration) {
  write(projectFile(), "model = = broken\n");
  auto r = Dovrel({"version"}, {"DOVREL_API_URL=https://elsewhere.test"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "dovrel 0.3.1 (commit local, built 2026-11-11, api https://api.dovrel.dev)\n");
  EXPECT_EQ(r.err, "");
  for (const char* flag : {"--version", "-v"}) {
    SCOPED_TRACE(flag);
    auto v = Dovrel({flag});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, "dovrel version 0.3.1\n");
  }
}

TEST_F(BinaryTest, FirstRunCreatesOwnerOnlyTemplateAndShowsDefaults) {
  auto r = Dovrel({"config"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, ConfigOutput(" (none)", kDefaultRows));
  EXPECT_EQ(read(userFile()), config::configTemplate);
  EXPECT_EQ(mode(home() + "/.dovrel"), 0700u);
  EXPECT_EQ(mode(userFile()), 0600u);
}

TEST_F(BinaryTest, ConfigShowsEffectiveValuesFromEverySource) {
  write(userFile(), "model = \"dovrel-think\"\ntheme = \"mono\"\nmode = \"yolo\"\n[rpc]\nprivate = false\n");
  write(projectFile(), "theme = \"midnight\"\napi_url = \"https://project.test\"\n");
  auto r = Dovrel({"config"}, {"DOVREL_API_URL=https://env.test", "DOVREL_NO_ANIM=0"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, ConfigOutput("",
                                "  api_url   https://env.test\n"
                                "  model     deepseek-reasoner\n"
                                "  theme     midnight\n"
                                "  mode      yolo\n"
                                "  intro     false\n"
                                "  rpc       enabled=true private=false\n"
                                "  nerd_font false\n"
                                "  background auto\n"
                                "  render    false\n"
                                "  paste_chip_lines 10\n"
                                "  paste_chip_chars 1000\n"
                                "  network   connect_timeout=15 request_timeout=60 idle_timeout=300 ca_file=\"\"\n"));
}

TEST_F(BinaryTest, ConfigShowsTheNetworkAndLookSettings) {
  write(userFile(), "nerd_font = true\nbackground = \"light\"\n[network]\nidle_timeout = 900\nca_file = \"/etc/ca \\\"corp\\\".pem\"\n");
  write(projectFile(), "[network]\nconnect_timeout = 0\n");
  auto r = Dovrel({"config"});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string rows = r.out.substr(r.out.find("  api_url"));
  EXPECT_TRUE(
      rows.ends_with("  nerd_font true\n"
                     "  background light\n"
                     "  render    false\n"
                     "  paste_chip_lines 10\n"
                     "  paste_chip_chars 1000\n"
                     "  network   connect_timeout=0 request_timeout=60 idle_timeout=900 "
                     "ca_file=\"/etc/ca \\\"corp\\\".pem\"\n\n"))
      << r.out;
}

TEST_F(BinaryTest, EmptyEnvironmentValuesChangeNothing) {
  auto r = Dovrel({"config"}, {"DOVREL_API_URL=", "DOVREL_NO_ANIM="});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, ConfigOutput(" (none)", kDefaultRows));
}

TEST_F(BinaryTest, ThemeFlagWorksBeforeOrAfterTheCommand) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--theme", "midnight", "config"},
                                        std::vector<std::string>{"config", "--theme", "midnight"},
                                        std::vector<std::string>{"config", "--theme=midnight"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto r = Dovrel(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\n  theme     midnight\n"), std::string::npos) << r.out;
  }
}

TEST_F(BinaryTest, FailuresPrintOneStyledLineAndExitOne) {
  const std::string unknown_theme =
      "unknown theme \"Midnight\" (available: [dovrel midnight mono])";
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* user_file;  // nullptr: none written
    const char* project_file;
    std::string message;
  } cases[] = {
      {"theme flag not in the table", {"config", "--theme", "Midnight"}, nullptr, nullptr, unknown_theme},
      {"theme file value not in the table", {"config"}, "theme = \"Midnight\"\n", nullptr, unknown_theme},
      {"no-intro before a command", {"--no-intro", "config"}, nullptr, nullptr,
       "The following argument was not expected: --no-intro"},
      {"no-intro after a command", {"version", "--no-intro"}, nullptr, nullptr,
       "The following argument was not expected: --no-intro"},
      {"code after a command", {"version", "--code"}, nullptr, nullptr,
       "The following argument was not expected: --code"},
      {"continue before a command", {"-c", "whoami"}, nullptr, nullptr,
       "The following argument was not expected: --continue"},
      {"save with config", {"config", "--save"}, nullptr, nullptr,
       "The following argument was not expected: --save"},
      {"attach with logout", {"logout", "-a", "notes.txt"}, nullptr, nullptr,
       "The following arguments were not expected: notes.txt -a"},
      {"attach before login", {"--attach=notes.txt", "login"}, nullptr, nullptr,
       "The following argument was not expected: --attach"},
      {"one-shot flags without a task", {"--code", "--save"}, nullptr, nullptr,
       "-a, -c, --save and --code need a task: words after dovrel or text on standard input"},
      {"attach takes one path, the rest is the task", {"-a", "missing.txt", "explain", "it"}, nullptr, nullptr,
       "cannot attach missing.txt: no such file"},
      {"unknown flag", {"--colour"}, nullptr, nullptr,
       "The following argument was not expected: --colour"},
      {"invalid model", {"config"}, "model = \"Big\"\n", nullptr, "config: invalid model \"Big\""},
      {"unknown mode", {"config"}, nullptr, "mode = \"auto\"\n",
       "config: unknown mode \"auto\" (available: [ask auto-edit yolo])"},
      {"empty url", {"config"}, "api_url = \"\"\n", nullptr, "config: api_url must not be empty"},
      {"project file does not parse", {"config"}, nullptr, "theme = \"mono\n",
       "parse {project}: line 1, column 14: error while parsing string: unescaped control "
       "characters other than TAB (U+0009) are explicitly prohibited"},
      {"broken project file stops the root command too", {}, nullptr, "theme = \"mono\n",
       "parse {project}: line 1, column 14: error while parsing string: unescaped control "
       "characters other than TAB (U+0009) are explicitly prohibited"},
      {"and a task", {"fix", "it"}, nullptr, "theme = 3\n",
       "parse {project}: line 1, column 9: theme: expected string, got integer"},
      {"unknown completion shell", {"completion", "tcsh"}, nullptr, nullptr,
       "unsupported shell \"tcsh\" (available: [bash zsh fish powershell])"},
      {"unknown help topic", {"help", "nope"}, nullptr, nullptr, "unknown help topic \"nope\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home() + "/.dovrel");
    std::filesystem::remove_all(cwd() + "/.dovrel");
    if (c.user_file) write(userFile(), c.user_file);
    if (c.project_file) write(projectFile(), c.project_file);
    std::string message = c.message;
    if (auto at = message.find("{project}"); at != std::string::npos) {
      message.replace(at, 9, projectFile());
    }
    auto r = Dovrel(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, ErrorLine(message));
  }
}

TEST_F(BinaryTest, UncreatableUserFolderIsAnInitError) {
  write(home() + "/.dovrel", "a file where the folder belongs");
  auto r = Dovrel({"config"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, ErrorLine("init config: mkdir " + home() + "/.dovrel: not a directory"));
}

TEST_F(BinaryTest, RemovedWorkingFolderCannotBeResolved) {
  std::string gone = cwd() + "/gone";
  std::filesystem::create_directories(gone);
  ProgramRun run;
  run.args = {"config"};
  run.cwd = gone;
  run.remove_cwd = true;
  auto r = Run(run);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, ErrorLine("resolve working directory: getcwd: no such file or directory"));
}

TEST_F(BinaryTest, MissingHomeFolderIsReported) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user without an account entry";
  uid_t nobody_known = 54321;
  ASSERT_EQ(::getpwuid(nobody_known), nullptr);
  ProgramRun run;  // no HOME at all
  run.args = {"config"};
  run.cwd = "/";
  run.uid = static_cast<int>(nobody_known);
  auto r = testing::RunProgram(testing::DovrelPath(), run);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, ErrorLine("locate home directory: $HOME is not defined"));
}

TEST_F(BinaryTest, ErrorLineKeepsTheBuiltInColourAndNoColorRemovesAll) {
  write(userFile(), "theme = \"mono\"\n");
  const std::vector<std::string> term = {"TERM=xterm-256color", "COLORTERM=truecolor"};
  const std::string dovrel_error = style::ForegroundSequence("#FF5C7A", style::Profile::TrueColor);
  const std::string mono_error = style::ForegroundSequence("#FFFFFF", style::Profile::TrueColor);

  auto coloured = OnTerminal({"config", "surplus"}, term);
  EXPECT_EQ(coloured.code, 1);
  EXPECT_NE(coloured.out.find(dovrel_error + "✗ The following argument was not expected: surplus"),
            std::string::npos)
      << coloured.out;
  EXPECT_EQ(coloured.out.find(mono_error), std::string::npos);

  auto shown = OnTerminal({"config"}, term);
  EXPECT_EQ(shown.code, 0);
  EXPECT_NE(shown.out.find("\x1b["), std::string::npos);  // rows are coloured on a terminal

  for (const char* args : {"config", "config surplus"}) {
    SCOPED_TRACE(args);
    std::vector<std::string> env = term;
    env.push_back("NO_COLOR=1");
    std::vector<std::string> words = {"config"};
    if (std::string(args) != "config") words.push_back("surplus");
    auto plain = OnTerminal(words, env);
    EXPECT_FALSE(plain.out.empty());
    EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << plain.out;
  }
  std::vector<std::string> empty_no_color = term;
  empty_no_color.push_back("NO_COLOR=");
  auto still = OnTerminal({"config"}, empty_no_color);
  EXPECT_NE(still.out.find("\x1b["), std::string::npos);
}

TEST_F(BinaryTest, HelpGoesToStandardOutput) {
  auto root = Dovrel({"--help"});
  EXPECT_EQ(root.code, 0);
  EXPECT_EQ(root.err, "");
  EXPECT_EQ(root.out.rfind("Dovrel — terminal-native AI engineering\n\nUsage:\n  dovrel [\"task\"] [flags]\n", 0),
            0u)
      << root.out;
  EXPECT_NE(root.out.find("      --theme string    color theme: dovrel, midnight, mono\n"),
            std::string::npos);
  EXPECT_NE(root.out.find("      --no-intro        skip the startup animation\n"), std::string::npos);
  for (const char* flag : {"  -a, --attach string   attach a file", "  -c, --continue        continue the most recent",
                           "      --save            save the one-shot turn", "      --code            print only"}) {
    EXPECT_NE(root.out.find(flag), std::string::npos) << flag;
  }
  EXPECT_NE(root.out.find("\nExamples:\n  git diff | dovrel review this "), std::string::npos) << root.out;

  auto help = Dovrel({"help", "config"});
  auto flag = Dovrel({"config", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out, flag.out);
  EXPECT_EQ(help.out.rfind("Show the active configuration and where it is loaded from\n\nUsage:\n  dovrel config [flags]\n", 0),
            0u)
      << help.out;
  EXPECT_EQ(help.out.find("--no-intro"), std::string::npos);
}

TEST_F(BinaryTest, BashCompletionFollowsTheCommandTree) {
  auto script = Dovrel({"completion", "bash"});
  ASSERT_EQ(script.code, 0) << script.err;
  write(home() + "/dovrel.bash", script.out);
  write(cwd() + "/Makefile", "all:\n");
  const struct {
    std::string line;  // what was typed; the last word is being completed
    std::string want;
  } cases[] = {
      {"dovrel co", "config completion"},
      {"dovrel --theme m", "midnight mono"},
      {"dovrel --theme mono ver", "version"},
      {"dovrel completion ", "bash zsh fish powershell --help -h --theme"},
      {"dovrel config --", "--help --theme"},
      {"dovrel help c", "config completion"},
      {"dovrel --no", "--no-intro"},
      {"dovrel --co", "--continue --code"},
      {"dovrel -a Ma", "Makefile"},  // a path
      {"dovrel fix the ", ""},  // a task: nothing to offer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string program =
        "source \"$1\"; read -ra COMP_WORDS <<< \"$2\"; "
        "[[ \"$2\" == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); "
        "_dovrel; echo \"${COMPREPLY[*]}\"";
    ProgramRun run;
    run.args = {"-c", program, "bash", home() + "/dovrel.bash", c.line};
    run.cwd = cwd();
    auto r = testing::RunProgram("/bin/bash", run);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.want + "\n");
  }
}

TEST_F(BinaryTest, EveryShellGetsEveryCommand) {
  for (const char* shell : {"bash", "zsh", "fish", "powershell"}) {
    SCOPED_TRACE(shell);
    auto r = Dovrel({"completion", shell});
    EXPECT_EQ(r.code, 0) << r.err;
    for (const char* word : {"version", "config", "help", "completion", "--theme", "no-intro",
                             "midnight", "powershell", "attach", "continue", "save", "code"}) {
      EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
  }
}

}  // namespace
}  // namespace dovrel::cli
