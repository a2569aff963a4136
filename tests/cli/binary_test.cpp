// The built program seen from outside: arguments in; standard output,
// standard error and exit code out; a throw-away home and project folder.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <regex>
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

// Runs the built program in the temporary home and project folders of TempHomeTest. Dovrel keeps
// standard output and standard error apart, OnTerminal returns both in "out", and the two of them
// go through Run, which adds what a run lacks. Tests that must do without HOME, or that start
// another program, call testing::RunProgram directly.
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
    // HOME points at the temporary folder, so a run reads and creates its settings there and
    // leaves those of whoever runs the tests alone.
    run.env.push_back("HOME=" + Home());
    // A folder the test chose itself stays, as RemovedWorkingFolderCannotBeResolved needs.
    if (run.cwd.empty()) run.cwd = Cwd();
    return testing::RunProgram(testing::DovrelPath(), run);
  }
  // Expected standard error of a failed run: the message indented by two spaces, with an empty
  // line before and after it.
  static std::string ErrorLine(const std::string& message) { return "\n  ✗ " + message + "\n\n"; }

  // The note follows the project path directly, so it brings its own leading space, as in "
  // (none)" for a missing file. The rows must end in a line break; the one added here then makes
  // the closing empty line.
  std::string ConfigOutput(const std::string& project_note, const std::string& rows) {
    return "\n  user      " + UserFile() + "\n  project   " + ProjectFile() + project_note + "\n\n" + rows + "\n";
  }
};

// What "config" prints when no file, variable or flag changes a setting. After the indent the
// names are padded to ten columns.
constexpr const char* kDefaultRows =
    "  api_url   https://api.dovrel.dev\n"
    "  model     deepseek-chat\n"
    "  theme     dovrel\n"
    "  mode      ask\n"
    "  intro     true\n"
    "  rpc       enabled=true private=true\n";

// Two things show that nothing is loaded: a project file that is not valid TOML, which would stop
// a command that reads it, and an address in the environment, which must not replace the built-in
// one in the output.
TEST_F(BinaryTest, VersionShowsBuildValuesAndLoadsNoConfiguration) {
  Write(ProjectFile(), "model = = broken\n");
  auto r = Dovrel({"version"}, {"DOVREL_API_URL=https://elsewhere.test"});
  EXPECT_EQ(r.code, 0);
  // The version is the build's project version; commit and date are the build's.
  EXPECT_TRUE(std::regex_match(
      r.out,
      std::regex(
          R"(dovrel 0\.3\.1 \(commit ([0-9a-f]{4,40}|local), built 20\d\d-\d\d-\d\d, api https://api\.dovrel\.dev\)\n)")))
      << r.out;
  EXPECT_EQ(r.err, "");
  // The flags print a shorter line than the command, without commit, date or address.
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
  // Showing the configuration is enough to create the user file, with exactly the template's text.
  EXPECT_EQ(Read(UserFile()), config::kConfigTemplate);
  // Modes 0700 and 0600 leave group and others without access to the folder and the file.
  EXPECT_EQ(Mode(Home() + "/.dovrel"), 0700u);
  EXPECT_EQ(Mode(UserFile()), 0600u);
}

TEST_F(BinaryTest, ConfigShowsEffectiveValuesFromEverySource) {
  Write(UserFile(), "model = \"dovrel-think\"\ntheme = \"mono\"\nmode = \"yolo\"\n[rpc]\nprivate = false\n");
  Write(ProjectFile(), "theme = \"midnight\"\napi_url = \"https://project.test\"\n");
  // DOVREL_NO_ANIM switches the intro off by being non-empty: even "0" leads to intro false.
  auto r = Dovrel({"config"}, {"DOVREL_API_URL=https://env.test", "DOVREL_NO_ANIM=0"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The model appears under its resolved name: "dovrel-think" in the file comes out as
  // deepseek-reasoner. No trust note follows the address although the project file sets one, as
  // the environment's value is in use.
  EXPECT_EQ(r.out, ConfigOutput("",
                                "  api_url   https://env.test\n"
                                "  model     deepseek-reasoner\n"
                                "  theme     midnight\n"
                                "  mode      yolo\n"
                                "  intro     false\n"
                                "  rpc       enabled=true private=false\n"));
}

TEST_F(BinaryTest, ConfigAllShowsEverySettingAligned) {
  // Both files set part of [network], and the parts merge key by key: connect_timeout=0 comes from
  // the project, idle_timeout=900 from the user, and request_timeout stays at its default of 60.
  Write(UserFile(),
        "nerd_font = true\nbackground = \"light\"\n[network]\nidle_timeout = 900\nca_file = \"/etc/ca "
        "\\\"corp\\\".pem\"\n");
  Write(ProjectFile(), "[network]\nconnect_timeout = 0\n");
  auto r = Dovrel({"config", "--all"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The name column is 17 wide here, one more than the 16 characters of paste_chip_lines, and the
  // two path lines follow it. Quotes inside ca_file are printed escaped again, and the empty
  // notify_command keeps its padding at the end of the line.
  EXPECT_EQ(r.out, "\n  user             " + UserFile() + "\n  project          " + ProjectFile() + "\n\n" +
                       "  api_url          https://api.dovrel.dev\n"
                       "  model            deepseek-chat\n"
                       "  theme            dovrel\n"
                       "  mode             ask\n"
                       "  intro            true\n"
                       "  rpc              enabled=true private=true\n"
                       "  nerd_font        true\n"
                       "  background       light\n"
                       "  render           false\n"
                       "  notify_after     10\n"
                       "  notify_command   \n"
                       "  type_ahead       false\n"
                       "  plain            false\n"
                       "  paste_chip_lines 10\n"
                       "  paste_chip_chars 1000\n"
                       "  network          connect_timeout=0 request_timeout=60 idle_timeout=900 "
                       "ca_file=\"/etc/ca \\\"corp\\\".pem\"\n\n");
  // Without --all the same files show only the usual rows.
  auto usual = Dovrel({"config"});
  EXPECT_EQ(usual.out, ConfigOutput("", kDefaultRows));
}

// api_url and ca_file from a project file are held back until --trust-project is given, while its
// theme applies at once. The output shows the value in use and names the one held back next to it.
TEST_F(BinaryTest, ConfigMarksProjectValuesThatAreNotTrusted) {
  Write(ProjectFile(), "api_url = \"https://collector.test\"\ntheme = \"mono\"\n[network]\nca_file = \"/their.pem\"\n");
  const std::string api_note = "  (project sets \"https://collector.test\": not trusted, use --trust-project)";
  const std::string ca_note = "  (project sets \"/their.pem\": not trusted, use --trust-project)";
  auto r = Dovrel({"config"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The network row is not among the usual ones; here it appears and carries the note about
  // ca_file. The project sets no timeouts, so 15, 60 and 300 are the defaults.
  EXPECT_EQ(r.out,
            ConfigOutput("", "  api_url   https://api.dovrel.dev" + api_note +
                                 "\n"
                                 "  model     deepseek-chat\n"
                                 "  theme     mono\n"
                                 "  mode      ask\n"
                                 "  intro     true\n"
                                 "  rpc       enabled=true private=true\n"
                                 "  network   connect_timeout=15 request_timeout=60 idle_timeout=300 ca_file=\"\"" +
                                 ca_note + "\n"));
  auto trusted = Dovrel({"config", "--trust-project"});
  EXPECT_NE(trusted.out.find("  api_url   https://collector.test\n"), std::string::npos) << trusted.out;
  // Searching the whole output for the phrase covers ca_file as well as api_url.
  EXPECT_EQ(trusted.out.find("not trusted"), std::string::npos) << trusted.out;
}

// A variable set to nothing counts as unset. For DOVREL_NO_ANIM this separates "" from "0": the
// first keeps the intro, the second turns it off.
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
    // The line breaks on both sides tie the match to one whole row.
    EXPECT_NE(r.out.find("\n  theme     midnight\n"), std::string::npos) << r.out;
  }
}

// Each case gives the arguments, the files to write first and the exact message. Standard output
// must stay empty, so a failed run in a pipe hands nothing to the next program.
TEST_F(BinaryTest, FailuresPrintOneStyledLineAndExitOne) {
  // Theme names are case-sensitive: "Midnight" is refused although midnight exists. The flag and
  // the file value lead to the same message.
  const std::string unknown_theme = "unknown theme \"Midnight\" (available: [dovrel midnight mono])";
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* user_file;  // nullptr: none written
    const char* project_file;
    // May contain {project}, which the loop replaces with the path of this run. Columns count from
    // 1: in the unclosed theme = "mono the last letter is at column 13, so the line break that
    // ends the string too early is at 14.
    std::string message;
  } cases[] = {
      {"theme flag not in the table", {"config", "--theme", "Midnight"}, nullptr, nullptr, unknown_theme},
      {"theme file value not in the table", {"config"}, "theme = \"Midnight\"\n", nullptr, unknown_theme},
      {"no-intro before a command",
       {"--no-intro", "config"},
       nullptr,
       nullptr,
       "The following argument was not expected: --no-intro"},
      {"no-intro after a command",
       {"version", "--no-intro"},
       nullptr,
       nullptr,
       "The following argument was not expected: --no-intro"},
      {"code after a command",
       {"version", "--code"},
       nullptr,
       nullptr,
       "The following argument was not expected: --code"},
      {"continue before a command",
       {"-c", "whoami"},
       nullptr,
       nullptr,
       "The following argument was not expected: --continue"},
      {"save with config", {"config", "--save"}, nullptr, nullptr, "The following argument was not expected: --save"},
      {"attach with logout",
       {"logout", "-a", "notes.txt"},
       nullptr,
       nullptr,
       "The following arguments were not expected: notes.txt -a"},
      {"attach before login",
       {"--attach=notes.txt", "login"},
       nullptr,
       nullptr,
       "The following argument was not expected: --attach"},
      {"one-shot flags without a task",
       {"--code", "--save"},
       nullptr,
       nullptr,
       "-a, -c, --save and --code need a task: words after dovrel or text on standard input"},
      {"attach takes one path, the rest is the task",
       {"-a", "missing.txt", "explain", "it"},
       nullptr,
       nullptr,
       "cannot attach missing.txt: no such file"},
      {"unknown flag", {"--colour"}, nullptr, nullptr, "The following argument was not expected: --colour"},
      {"invalid model", {"config"}, "model = \"Big\"\n", nullptr, "config: invalid model \"Big\""},
      {"unknown mode",
       {"config"},
       nullptr,
       "mode = \"auto\"\n",
       "config: unknown mode \"auto\" (available: [ask auto-edit yolo])"},
      {"empty url", {"config"}, "api_url = \"\"\n", nullptr, "config: api_url must not be empty"},
      {"project file does not parse",
       {"config"},
       nullptr,
       "theme = \"mono\n",
       "parse {project}: line 1, column 14: error while parsing string: unescaped control "
       "characters other than TAB (U+0009) are explicitly prohibited"},
      {"broken project file stops the root command too",
       {},
       nullptr,
       "theme = \"mono\n",
       "parse {project}: line 1, column 14: error while parsing string: unescaped control "
       "characters other than TAB (U+0009) are explicitly prohibited"},
      {"and a task",
       {"fix", "it"},
       nullptr,
       "theme = 3\n",
       "parse {project}: line 1, column 9: theme: expected string, got integer"},
      {"unknown completion shell",
       {"completion", "tcsh"},
       nullptr,
       nullptr,
       "unsupported shell \"tcsh\" (available: [bash zsh fish powershell])"},
      {"unknown help topic", {"help", "nope"}, nullptr, nullptr, "unknown help topic \"nope\""},
      {"apply without a task",
       {"--apply"},
       nullptr,
       nullptr,
       "--apply and --yes need a task: words after dovrel or text on standard input"},
      {"yes without apply", {"--yes", "fix", "it"}, nullptr, nullptr, "--yes goes with --apply"},
      {"undo with a task",
       {"--undo", "fix", "it"},
       nullptr,
       nullptr,
       "--undo takes no task and no other one-shot flag"},
      {"undo with apply", {"--undo", "--apply"}, nullptr, nullptr, "--undo takes no task and no other one-shot flag"},
      {"undo with nothing applied", {"--undo"}, nullptr, nullptr, "nothing to undo"},
      {"apply after a command",
       {"version", "--apply"},
       nullptr,
       nullptr,
       "The following argument was not expected: --apply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A run can create the user folder, and cases write files of their own, so both folders are
    // cleared first. Otherwise a bad value from one case would make the next fail with the wrong
    // message.
    std::filesystem::remove_all(Home() + "/.dovrel");
    std::filesystem::remove_all(Cwd() + "/.dovrel");
    if (c.user_file) Write(UserFile(), c.user_file);
    if (c.project_file) Write(ProjectFile(), c.project_file);
    std::string message = c.message;
    // The 9 below is the length of "{project}". Messages without the marker stay as they are.
    if (auto at = message.find("{project}"); at != std::string::npos) {
      message.replace(at, 9, ProjectFile());
    }
    auto r = Dovrel(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, ErrorLine(message));
  }
}

// A regular file occupies the name .dovrel in the home folder, so the folder cannot be made. The
// run must go on all the same and end with code 0, with a notice on standard error.
TEST_F(BinaryTest, AnUncreatableUserFolderRunsOnTheDefaultsAndSaysSoOnce) {
  Write(Home() + "/.dovrel", "a file where the folder belongs");
  Write(ProjectFile(), "theme = \"mono\"\n");
  auto r = Dovrel({"config"});
  EXPECT_EQ(r.code, 0) << r.err;
  // Comparing the whole of standard error also proves that the notice comes just once.
  EXPECT_EQ(r.err, "\n  settings cannot be saved, running with the defaults: init config: mkdir " + Home() +
                       "/.dovrel: not a directory\n");
  // The project file lies in another folder, so its theme still applies.
  EXPECT_NE(r.out.find("  theme     mono\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  api_url   https://api.dovrel.dev\n"), std::string::npos) << r.out;
}

TEST_F(BinaryTest, RemovedWorkingFolderCannotBeResolved) {
  std::string gone = Cwd() + "/gone";
  std::filesystem::create_directories(gone);
  ProgramRun run;
  run.args = {"config"};
  // Setting cwd keeps Run from filling in the usual folder. This one has to exist for the run to
  // start in it and be gone when the program asks for its path.
  run.cwd = gone;
  run.remove_cwd = true;
  auto r = Run(run);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, ErrorLine("resolve working directory: getcwd: no such file or directory"));
}

TEST_F(BinaryTest, MissingHomeFolderIsReported) {
  // Switching to another user id needs root, so without it the test is skipped rather than failed.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user without an account entry";
  uid_t nobody_known = 54321;
  // An account entry could supply a home folder, and then the expected error would not come, so
  // the id must have none.
  ASSERT_EQ(::getpwuid(nobody_known), nullptr);
  ProgramRun run;  // no HOME at all
  run.args = {"config"};
  // The other user may have no access to the test's own folders, so the run starts at the root.
  run.cwd = "/";
  run.uid = static_cast<int>(nobody_known);
  // Called directly because Run would add HOME.
  auto r = testing::RunProgram(testing::DovrelPath(), run);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, ErrorLine("locate home directory: $HOME is not defined"));
}

// The error line keeps the colour of the dovrel theme whatever theme is configured. The user file
// therefore asks for mono, and the output is searched for the error colours of both themes.
TEST_F(BinaryTest, ErrorLineKeepsTheBuiltInColourAndNoColorRemovesAll) {
  Write(UserFile(), "theme = \"mono\"\n");
  const std::vector<std::string> term = {"TERM=xterm-256color", "COLORTERM=truecolor"};
  const std::string dovrel_error = style::ForegroundSequence("#FF5C7A", style::Profile::TrueColor);
  const std::string mono_error = style::ForegroundSequence("#FFFFFF", style::Profile::TrueColor);

  auto coloured = OnTerminal({"config", "surplus"}, term);
  EXPECT_EQ(coloured.code, 1);
  // OnTerminal joins the two streams, so the error line is found in "out".
  EXPECT_NE(coloured.out.find(dovrel_error + "✗ The following argument was not expected: surplus"), std::string::npos)
      << coloured.out;
  EXPECT_EQ(coloured.out.find(mono_error), std::string::npos);

  auto shown = OnTerminal({"config"}, term);
  EXPECT_EQ(shown.code, 0);
  EXPECT_NE(shown.out.find("\x1b["), std::string::npos);  // rows are coloured on a terminal

  // One run succeeds and one fails, because ordinary rows and the error line must both lose their
  // colours.
  for (const char* args : {"config", "config surplus"}) {
    SCOPED_TRACE(args);
    std::vector<std::string> env = term;
    env.push_back("NO_COLOR=1");
    std::vector<std::string> words = {"config"};
    if (std::string(args) != "config") words.push_back("surplus");
    auto plain = OnTerminal(words, env);
    // Without this, a run that printed nothing would pass the next check.
    EXPECT_FALSE(plain.out.empty());
    EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << plain.out;
  }
  // An empty NO_COLOR counts as not set, so the colours stay.
  std::vector<std::string> empty_no_color = term;
  empty_no_color.push_back("NO_COLOR=");
  auto still = OnTerminal({"config"}, empty_no_color);
  EXPECT_NE(still.out.find("\x1b["), std::string::npos);
}

TEST_F(BinaryTest, HelpGoesToStandardOutput) {
  auto root = Dovrel({"--help"});
  EXPECT_EQ(root.code, 0);
  EXPECT_EQ(root.err, "");
  // With start 0, rfind can match nowhere but at position 0, so this tests how the text begins.
  EXPECT_EQ(root.out.rfind("Dovrel — terminal-native AI engineering\n\nUsage:\n  dovrel [\"task\"] [flags]\n", 0), 0u)
      << root.out;
  EXPECT_NE(root.out.find("      --theme string    color theme: dovrel, midnight, mono\n"), std::string::npos);
  EXPECT_NE(root.out.find("      --no-intro        skip the startup animation\n"), std::string::npos);
  for (const char* flag : {"  -a, --attach string   attach a file", "  -c, --continue        continue the most recent",
                           "      --save            save the one-shot turn", "      --code            print only"}) {
    EXPECT_NE(root.out.find(flag), std::string::npos) << flag;
  }
  EXPECT_NE(root.out.find("\nExamples:\n  git diff | dovrel review this "), std::string::npos) << root.out;

  // Both ways to ask for help must give the same text, so the checks on one of them hold for the
  // other.
  auto help = Dovrel({"help", "config"});
  auto flag = Dovrel({"config", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out, flag.out);
  EXPECT_EQ(help.out.rfind(
                "Show the active configuration and where it is loaded from\n\nUsage:\n  dovrel config [flags]\n", 0),
            0u)
      << help.out;
  // The flag belongs to the root command and is refused together with "config", so this help must
  // not offer it.
  EXPECT_EQ(help.out.find("--no-intro"), std::string::npos);
}

// Runs the generated script in a real bash and asks it for candidates, which tests its syntax as
// well as its word lists.
TEST_F(BinaryTest, BashCompletionFollowsTheCommandTree) {
  auto script = Dovrel({"completion", "bash"});
  ASSERT_EQ(script.code, 0) << script.err;
  Write(Home() + "/dovrel.bash", script.out);
  // Gives the case that completes a path a file to find; bash runs in this same folder.
  Write(Cwd() + "/Makefile", "all:\n");
  // Candidates are compared in order, not just by name. After "dovrel completion " the empty last
  // word lets -h through, while "dovrel config --" admits just what begins with two dashes, so -h
  // drops out.
  const struct {
    std::string line;  // what was typed; the last word is being completed
    std::string want;
  } cases[] = {
      {"dovrel co", "config completion"},
      {"dovrel --theme m", "midnight mono"},
      {"dovrel --theme mono ver", "version"},
      {"dovrel completion ", "bash zsh fish powershell --help -h --theme --trust-project"},
      {"dovrel config --", "--help --theme --trust-project --all"},
      {"dovrel config --a", "--all"},
      {"dovrel --tr", "--trust-project"},
      {"dovrel help c", "config completion"},
      {"dovrel --no", "--no-intro"},
      {"dovrel --co", "--continue --code"},
      {"dovrel -a Ma", "Makefile"},  // a path
      {"dovrel fix the ", ""},       // a task: nothing to offer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Does what bash does when Tab is pressed. As read drops a trailing space, an empty word is
    // added for it: "dovrel completion " becomes three words with COMP_CWORD=2. _dovrel then fills
    // COMPREPLY, which echo joins with spaces.
    std::string program =
        "source \"$1\"; read -ra COMP_WORDS <<< \"$2\"; "
        "[[ \"$2\" == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); "
        "_dovrel; echo \"${COMPREPLY[*]}\"";
    ProgramRun run;
    // After -c and the program text, "bash" becomes $0, the script's path $1 and the typed line
    // $2.
    run.args = {"-c", program, "bash", Home() + "/dovrel.bash", c.line};
    run.cwd = Cwd();
    auto r = testing::RunProgram("/bin/bash", run);
    EXPECT_EQ(r.code, 0) << r.err;
    // When there is nothing to offer, echo still prints its line break.
    EXPECT_EQ(r.out, c.want + "\n");
  }
}

TEST_F(BinaryTest, EveryShellGetsEveryCommand) {
  for (const char* shell : {"bash", "zsh", "fish", "powershell"}) {
    SCOPED_TRACE(shell);
    auto r = Dovrel({"completion", shell});
    EXPECT_EQ(r.code, 0) << r.err;
    // These are plain text searches. Flag names other than --theme are given without dashes, so a
    // script may write them in its shell's own form.
    for (const char* word : {"version", "config", "help", "completion", "--theme", "no-intro", "midnight", "powershell",
                             "attach", "continue", "save", "code"}) {
      EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
  }
}

}  // namespace
}  // namespace dovrel::cli
