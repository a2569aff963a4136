// Slash commands: the table, the dispatcher, and the handlers whose work
// lives on this screen (/copy, /export, /cd, /intro, /upgrade, /usage,
// /logout, /version, /help, /exit), on fake services; those that write files
// or move the process's folder in a throw-away home.
#include "repl/commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

#include "config/config.hpp"
#include "repl/cards.hpp"
#include "repl/chat_fixture.hpp"

namespace dovrel::repl::testing {
namespace {

namespace fs = std::filesystem;

/// Runs a command line as the user would submit it, and what it started.
template <class Fixture>
class CommandLines : public Fixture {
 protected:
  // Submits through the same enter key a user presses, then runs the work that key queued. Without
  // the last step a handler that works off the loop would not have delivered its outcome when the
  // checks read it.
  void Run(const std::string& line) {
    this->m_->input.SetValue(line);
    this->Key("enter");
    this->d_->RunPending();
  }
  // Replaces the whole history, so it can be called at any point. The three spaces in the first
  // message show whether a reader keeps or collapses them, and the answer "last" is what /copy
  // must pick over the earlier one.
  void Converse() {
    this->m_->chat.history = {
        {"user", "hello   there"}, {"assistant", "Hi **you**"}, {"user", "more"}, {"assistant", "last"}};
  }
};

using CommandsTest = CommandLines<ScreenTest>;

/// The commands that write files or move the process's folder.
class FolderCommandsTest : public CommandLines<HomeScreenTest> {
 protected:
  /// A stand-in program at `path` running `body` under sh.
  void Script(const std::string& path, const std::string& body) {
    // The file must exist before its mode can change, and it needs the execute bits because it is
    // started as a program of its own.
    Write(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
  }
};

// The whole list is compared, so adding, removing or moving a command fails here first. The
// positions matter to the index checks that follow.
TEST_F(CommandsTest, TableHoldsNineteenCommandsInOrderThenTheNewOnes) {
  std::vector<std::string> names;
  for (const auto& c : Commands()) names.push_back(c.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"/menu",   "/model",   "/usage",  "/upgrade", "/new",   "/sessions", "/compact",
                                      "/retry",  "/copy",    "/export", "/cd",      "/theme", "/intro",    "/whoami",
                                      "/logout", "/version", "/help",   "/clear",   "/apply", "/undo",     "/run",
                                      "/edit",   "/exit",    "/rename", "/rewind",  "/status"}));
  // These indexes count from 0 in the order just checked: 23 is /rename, 1 /model, 8 /copy, 10
  // /cd, 12 /intro, 18 /apply and 21 /edit. A command put in the middle of the table shifts each
  // index after it.
  EXPECT_EQ(Commands()[23].args, "<title>");
  EXPECT_EQ(Commands()[1].args, "[name]");
  EXPECT_EQ(Commands()[1].help, "choose the AI model  (F3)");
  EXPECT_EQ(Commands()[8].args, "[code N]");
  EXPECT_EQ(Commands()[10].args, "<path>");
  EXPECT_EQ(Commands()[12].args, "on|off");
  EXPECT_EQ(Commands()[18].args, "[N]");
  EXPECT_EQ(Commands()[21].args, "<request>");
}

// A line is looked up by the text before its first space. "/helpme now" is therefore reported as
// /helpme, while a line break does not end the name: "/help\nplease" stays one unknown name, with
// the break shown as ␊ so that the notice keeps to one row.
TEST_F(CommandsTest, UnknownNamesAreCaseSensitiveAndCutOnlyAtASpace) {
  struct {
    std::string line, notice;
  } cases[] = {
      {"/HELP", "unknown command /HELP · type / to see all"},
      {"/helpme now", "unknown command /helpme · type / to see all"},
      {"/help\nplease", "unknown command /help␊please · type / to see all"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Printed output adds up over the loop, so each case compares with the count just before it.
    // An unknown name may only set the notice.
    const size_t printed = d_->Printed().size();
    // The dispatcher is called directly, without the enter key, because its return value is part
    // of the check: false for a name it does not know.
    EXPECT_FALSE(m_->Command(c.line));
    EXPECT_EQ(m_->notice, c.notice);
    EXPECT_EQ(d_->Printed().size(), printed);
  }
}

// /exit takes no argument, and the words after it neither turn it into an unknown command nor hold
// the quit back.
TEST_F(CommandsTest, ExitQuitsWhateverFollows) {
  Run("/exit now please");
  EXPECT_TRUE(d_->QuitRequested());
}

TEST_F(CommandsTest, HelpPrintsEveryCommandAndShortcut) {
  Run("/help");
  // The card arrives as one printed block, so every search below runs over that single string.
  ASSERT_EQ(d_->Printed().size(), 1u);
  const std::string& card = d_->Printed()[0];
  // Each search begins with the border and its two spaces, which ties the text to the start of a
  // row and not to some mention inside another row.
  EXPECT_NE(card.find("│  commands"), std::string::npos) << card;
  EXPECT_NE(card.find("│  /menu               every option in one place"), std::string::npos) << card;
  // The spacing is part of the check. The name fills 11 columns and the argument 9, so help starts
  // at column 20 with an argument or without: "/model" and 5 spaces, "[name]" and 3.
  EXPECT_NE(card.find("│  /model     [name]   choose the AI model  (F3)"), std::string::npos) << card;
  EXPECT_NE(card.find("│  /copy      [code N] copy the last answer"), std::string::npos) << card;
  EXPECT_NE(card.find("│  /exit               quit Dovrel"), std::string::npos) << card;
  EXPECT_NE(card.find("│  shortcuts"), std::string::npos) << card;
  EXPECT_NE(card.find("│  F3 · ctrl+t   choose model"), std::string::npos) << card;
  EXPECT_NE(card.find("│  ctrl+c ×2     exit"), std::string::npos) << card;
  EXPECT_NE(card.find("│  ctrl+j        new line, in every terminal"), std::string::npos) << card;
  EXPECT_NE(card.find("│  ctrl+r        search the input history"), std::string::npos) << card;
  EXPECT_NE(card.find("│  /rewind             go back to a request and try it again  (esc esc)"), std::string::npos)
      << card;
  EXPECT_NE(card.find("│  esc esc       rewind to an earlier request (on an empty input)"), std::string::npos) << card;
  EXPECT_NE(card.find("│  ctrl+g        edit the input in $EDITOR"), std::string::npos) << card;
  // Each search gives the first place of its name, so this compares where the two rows stand and
  // holds them to the order of the table.
  EXPECT_LT(card.find("/menu"), card.find("/clear"));
  EXPECT_NE(card.find("│  /copy … > f   copy into file f instead"), std::string::npos) << card;
  // The card ends with the last shortcut, not with blank rows.
  EXPECT_TRUE(std::regex_search(card, std::regex("run\\.sh\"\\) +│\n╰")));
}

TEST_F(CommandsTest, CopyTakesTheVeryLastAnswer) {
  // A reference, not a copy: the checks below see each text the fake clipboard records after this
  // line.
  std::vector<std::string>& copied = fake_.SharedState().copied;
  Run("/copy");
  EXPECT_EQ(m_->notice, "no answer to copy yet");
  EXPECT_TRUE(copied.empty());

  Converse();
  // Words after /copy that are not a known form are ignored, and the whole last answer is taken.
  Run("/copy these words too");
  EXPECT_EQ(m_->notice, "✓ copied to clipboard");
  EXPECT_EQ(copied, std::vector<std::string>{"last"});

  m_->chat.history.push_back({"assistant", ""});  // an empty last answer is not skipped
  Run("/copy");
  EXPECT_EQ(m_->notice, "no answer to copy yet");
  // Still the one text from the copy before: an empty answer must not overwrite the user's
  // clipboard with nothing.
  EXPECT_EQ(copied.size(), 1u);
}

// "/copy code [N]" copies one code block of the last answer as written:
// numbered in document order, nested ones included, the last by default.
TEST_F(CommandsTest, CopyCodeTakesOneBlockOfTheLastAnswer) {
  std::vector<std::string>& copied = fake_.SharedState().copied;
  // The last answer here is plain text, so there is no block to take, and the clipboard stays
  // untouched instead of getting the whole answer.
  Converse();
  Run("/copy code");
  EXPECT_EQ(m_->notice, "no code block to copy");
  EXPECT_TRUE(copied.empty());

  // Three blocks of three kinds, numbered as they appear: a fence at the top level, a fence inside
  // a list item, and a block made by indentation alone. The tab in the first must survive, while
  // the indentation that belongs to the list item or the indented block must go.
  m_->chat.history.push_back({"assistant",
                              "Intro\n\n```go\nfunc a() {\n\treturn\n}\n```\n\n1. step\n\n   ```sh\n   make\n   ```\n\n"
                              "then\n\n    indented\n    code\n"});
  struct Case {
    const char* command;
    std::string notice;
    std::string clip;  // empty: nothing copied
  };
  // Without a number the last block is meant, here 3. Valid numbers run from 1 to 3, so 0, 4 and
  // the word "two" all get the same refusal, which repeats the argument as typed. Extra spaces
  // around the parts do no harm.
  const Case cases[] = {
      {"/copy code", "✓ copied code block 3 · 2 lines", "indented\ncode"},
      {"/copy code 1", "✓ copied code block 1 · 3 lines", "func a() {\n\treturn\n}"},
      {"/copy  code   2 ", "✓ copied code block 2 · 1 line", "make"},
      {"/copy code 4", "no code block 4 · the last answer has 3", ""},
      {"/copy code 0", "no code block 0 · the last answer has 3", ""},
      {"/copy code two", "no code block two · the last answer has 3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The fake clipboard keeps everything it is given, so it is emptied to leave only what this
    // case copied.
    copied.clear();
    Run(c.command);
    EXPECT_EQ(m_->notice, c.notice);
    EXPECT_EQ(copied, c.clip.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.clip});
  }
  copied.clear();
  Run("/copy");  // the whole answer, as before
  EXPECT_EQ(copied, std::vector<std::string>{m_->chat.history.back().content});
}

TEST_F(FolderCommandsTest, ExportWritesTheConversationAsMarkdown) {
  // With no messages the command stops at a notice. The count of one file further down also shows
  // that this first try left nothing in the folder.
  Run("/export");
  EXPECT_EQ(m_->notice, "nothing to export yet");

  Converse();
  Run("/export");
  std::vector<std::string> names;
  // The file name holds the time of the export, so the test cannot know it beforehand and finds it
  // by listing the folder. Exactly one entry also rules out a leftover temporary file.
  for (const auto& e : fs::directory_iterator(Cwd())) names.push_back(e.path().filename().string());
  ASSERT_EQ(names.size(), 1u);
  // Eight digits for the day, starting with 20, then six for the time of day. The pattern must
  // match the whole name.
  EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(dovrel-chat-20\d{6}-\d{6}\.md)"))) << names[0];
  EXPECT_EQ(m_->notice, "✓ saved " + names[0]);
  // The heading is the first request with its runs of spaces collapsed, while the message below
  // keeps all three spaces. Answers go out as the Markdown they were written in, and each message
  // is followed by a blank line.
  EXPECT_EQ(
      Read(Cwd() + "/" + names[0]),
      "# hello there\n\n## You\n\nhello   there\n\n## Dovrel\n\nHi **you**\n\n## You\n\nmore\n\n## Dovrel\n\nlast\n\n");
  EXPECT_EQ(Mode(Cwd() + "/" + names[0]), 0644u);
}

TEST_F(FolderCommandsTest, ExportFailureIsShown) {
  Converse();
  // The folder does not exist, so opening the file fails. The notice must carry the path, or the
  // user could not tell what went wrong.
  m_->opt.cwd = Cwd() + "/missing";
  Run("/export");
  EXPECT_TRUE(m_->notice.starts_with("✗ ")) << m_->notice;
  EXPECT_NE(m_->notice.find("missing"), std::string::npos) << m_->notice;
}

TEST_F(FolderCommandsTest, CdResolvesRelativeQuotedAndHomePaths) {
  fs::create_directories(Cwd() + "/src/deep");
  fs::create_directories(Home() + "/my project");
  Write(Cwd() + "/notes.txt", "x");
  // Expected folders are built from canonical paths, so that a temporary folder reached through a
  // symbolic link still compares equal to the resolved one.
  const std::string project = fs::canonical(Cwd()).string();
  const std::string home_dir = fs::canonical(Home()).string();
  m_->opt.cwd = project;
  const fs::path start = fs::current_path();
  // The cases build on each other, each starting in the folder the one before it left: src, then
  // src/deep, then back up to src. Two layers of quotes come off before ~ is expanded. The last
  // two fail and must leave the home folder in place; "nowhere" is reported as the full path it
  // was resolved to.
  struct {
    std::string line, cwd, notice;
  } cases[] = {
      {"  /cd    src  ", project + "/src", "✓ project folder "},
      {"/cd deep/../deep/./", project + "/src/deep", "✓ project folder "},
      {"/cd ..", project + "/src", "✓ project folder "},
      {"/cd \"'~/my project'\"", home_dir + "/my project", "✓ project folder ~/my project"},
      {"/cd ~", home_dir, "✓ project folder ~"},
      {"/cd " + project + "/notes.txt", home_dir, "✗ not a folder: " + project + "/notes.txt"},
      {"/cd nowhere", home_dir, "✗ not a folder: " + home_dir + "/nowhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A list from the old folder is planted before each case: a successful move must drop it, and
    // a failed one must keep it.
    m_->palette.files = std::vector<std::string>{"stale"};
    const bool changes = c.notice.starts_with("✓");
    Run(c.line);
    EXPECT_EQ(m_->opt.cwd, c.cwd);
    // Only the beginning is compared, because the first cases end in a path that depends on where
    // the throw-away home lies.
    EXPECT_TRUE(m_->notice.starts_with(c.notice)) << m_->notice;
    EXPECT_EQ(m_->palette.files.has_value(), !changes);  // a new folder is walked afresh
    EXPECT_EQ(fs::current_path(), start) << "the folder is the screen's, not the process's";
  }
}

// The file system is touched off the loop: the loop sees only the outcome,
// once the command has run.
TEST_F(FolderCommandsTest, CopyIntoAFileAndCdTouchTheFilesOffTheLoop) {
  Converse();
  fs::create_directories(Cwd() + "/src");
  const std::string start = m_->opt.cwd;
  // The copy comes before the move, since its relative name is looked up in the project folder,
  // which /cd changes. Each `done` asks for the effect itself and not for the notice.
  struct {
    std::string line;
    std::function<bool()> done;
    std::string notice;
  } cases[] = {
      {"/copy > out.md", [&] { return fs::exists(Cwd() + "/out.md"); }, "✓ wrote out.md · 1 line"},
      {"/cd src", [&] { return m_->opt.cwd == start + "/src"; }, "✓ project folder "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    m_->notice.clear();
    // The steps of Run are written out here so that the state between the enter key and the queued
    // work can be checked.
    m_->input.SetValue(c.line);
    Key("enter");
    EXPECT_FALSE(c.done()) << "done on the loop";
    d_->RunPending();
    EXPECT_TRUE(c.done());
    EXPECT_TRUE(m_->notice.starts_with(c.notice)) << m_->notice;
  }
  // The answer has no line break of its own; the file gets one.
  EXPECT_EQ(Read(Cwd() + "/out.md"), "last\n");
}

TEST_F(CommandsTest, CdWithoutArgumentShowsTheFolder) {
  // A bare /cd only reports. It does not go to the home folder as the shell's cd does.
  Run("/cd");
  EXPECT_EQ(m_->notice, "current folder: " + std::string(kCwd) + " · usage: /cd <path>");
}

TEST_F(FolderCommandsTest, IntroTogglesTheStoredSettingAndSavesItInPlace) {
  ASSERT_FALSE(config::Load(Cwd()).err);  // creates the user file from its template
  Run("/intro");
  EXPECT_EQ(m_->notice, "✓ startup animation off");
  // The setting is loaded from disk again after each command, so the check covers what was saved
  // and not just what the screen believes.
  EXPECT_FALSE(config::Load(Cwd()).cfg.intro);
  Run("/intro toggle");
  EXPECT_EQ(m_->notice, "✓ startup animation on");
  EXPECT_TRUE(config::Load(Cwd()).cfg.intro);
  Run("/intro off");
  EXPECT_EQ(m_->notice, "✓ startup animation off");
  // The line breaks on both sides show that the setting is a whole line of its own, neither
  // commented out nor joined to another.
  EXPECT_NE(Read(UserFile()).find("\nintro = false\n"), std::string::npos) << Read(UserFile());

  const std::string before = Read(UserFile());
  // Arguments are case-sensitive, and a rejected one must not rewrite the file, not even with the
  // same setting.
  for (const char* bad : {"/intro ON", "/intro yes"}) {
    SCOPED_TRACE(bad);
    Run(bad);
    EXPECT_EQ(m_->notice, "usage: /intro on|off");
    EXPECT_EQ(Read(UserFile()), before);
  }
}

TEST_F(FolderCommandsTest, IntroToggleUnderNoAnimAlwaysTurnsItOn) {
  SetEnv("DOVREL_NO_ANIM", "1");
  Run("/intro");
  Run("/intro");
  EXPECT_EQ(m_->notice, "✓ startup animation on");
  // Unset before the load, so that the value read is the stored one, with no influence from the
  // variable.
  SetEnv("DOVREL_NO_ANIM", std::nullopt);
  EXPECT_TRUE(config::Load(Cwd()).cfg.intro);
}

TEST_F(FolderCommandsTest, IntroSaveFailureIsShown) {
  // A plain file holds the name the settings folder needs, so nothing can be created below it and
  // the save fails.
  Write(Home() + "/.dovrel", "a file where the folder should be");
  Run("/intro on");
  EXPECT_TRUE(m_->notice.starts_with("✗ ")) << m_->notice;
}

TEST_F(CommandsTest, VersionNamesTheBuild) {
  Run("/version");
  // The version is fixed, so a new release has to change it here. The architecture is left open
  // because the tests may be built for several.
  EXPECT_TRUE(std::regex_match(m_->notice, std::regex(R"(dovrel 0\.3\.1 · linux/(amd64|arm64|386|arm|riscv64))")))
      << m_->notice;
}

TEST_F(FolderCommandsTest, UpgradeOpensTheDashboardOrShowsTheAddress) {
  Run("/upgrade");
  EXPECT_EQ(m_->notice, "website address unknown, visit your Dovrel dashboard");

  const std::string opened = Home() + "/opened";
  // The address is written to a temporary name and then renamed. The wait below looks only for the
  // final name, so it cannot read a file that is still half written.
  Script(Home() + "/browser", "printf '%s' \"$1\" > " + opened + ".tmp && mv " + opened + ".tmp " + opened);
  SetEnv("BROWSER", Home() + "/browser");
  // Both trailing slashes must go before the path is added, or the address would hold an empty
  // path segment.
  m_->opt.me.site_url = "https://dovrel.example//";
  Run("/upgrade");
  EXPECT_EQ(m_->notice, "✓ opened https://dovrel.example/dashboard#plans");
  // The browser is a separate process that the command does not wait for. The test polls for up to
  // 500 times 10 ms, five seconds, before it reads the file.
  for (int i = 0; i < 500 && !fs::exists(opened); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Read(opened), "https://dovrel.example/dashboard#plans");

  // When the launcher cannot be started, the notice gives the address for the user to open by
  // hand.
  SetEnv("BROWSER", Home() + "/no-such-browser");
  Run("/upgrade");
  EXPECT_EQ(m_->notice, "open https://dovrel.example/dashboard#plans");

  // An address that is no web page is never handed to a launcher.
  SetEnv("BROWSER", Home() + "/browser");
  // A working launcher is set again, so the missing "✓ opened" comes from the address's scheme and
  // not from a browser that failed.
  m_->opt.me.site_url = "file:///etc";
  Run("/upgrade");
  EXPECT_EQ(m_->notice, "open file:///etc/dashboard#plans");
}

TEST_F(CommandsTest, UsageFetchesStoresAndPrintsTheCard) {
  api::Usage fresh;
  fresh.plan = "pro";
  fresh.period = "2026-12";
  // 850 of 1000 is 85% used, enough for the card to add its "running low" text.
  fresh.credits_used = 850;
  fresh.credits_total = 1000;
  fresh.credits_remaining = 150;
  fresh.rpm = 60;
  fake_.SharedState().usage = fresh;
  Run("/usage");
  EXPECT_EQ(m_->account.usage.credits_used, 850);
  EXPECT_EQ(m_->account.usage.period, "2026-12");
  ASSERT_EQ(d_->Printed().size(), 1u);
  // The card is rendered again from the stored usage, so this shows that what was kept and what
  // was printed agree.
  EXPECT_EQ(d_->Printed()[0], UsageCard(m_->account.usage, m_->display.s));
  EXPECT_NE(d_->Printed()[0].find("running low"), std::string::npos);
}

TEST_F(CommandsTest, UsageFailureBecomesTheNotice) {
  fake_.SharedState().usage = Fail("try later");
  Run("/usage");
  EXPECT_EQ(m_->notice, "✗ try later");
  EXPECT_TRUE(d_->Printed().empty());
  // The fixture's starting value: a failed fetch must not clear the usage already on the screen.
  EXPECT_EQ(m_->account.usage.credits_used, 10);
}

TEST_F(CommandsTest, LogoutSignsOutThenQuits) {
  Run("/logout");
  EXPECT_EQ(fake_.SharedState().logouts, 1);
  ASSERT_EQ(d_->Printed().size(), 1u);
  // The confirmation goes to the printed output and not to the notice, and it must be there before
  // the quit.
  EXPECT_EQ(d_->Printed()[0], "  ✓ signed out");
  EXPECT_TRUE(d_->QuitRequested());
}

TEST_F(CommandsTest, AFailedLogoutStaysAndSaysWhy) {
  fake_.SharedState().logout = Fail("service down");
  Run("/logout");
  // One request was made and not repeated. As the user may still be signed in, the screen neither
  // claims a sign-out nor quits.
  EXPECT_EQ(fake_.SharedState().logouts, 1);
  EXPECT_EQ(m_->notice, "✗ service down");
  EXPECT_TRUE(d_->Printed().empty());
  EXPECT_FALSE(d_->QuitRequested());
}

}  // namespace
}  // namespace dovrel::repl::testing
