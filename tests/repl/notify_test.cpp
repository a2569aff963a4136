// When a finished turn rings: slow, and the window not known to be in front.
#include "repl/notify.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/error.hpp"
#include "support/temp_home.hpp"

namespace dovrel::repl {
namespace {

using std::chrono::milliseconds;

// Sets up Notifier values by hand and checks what a finished turn gets from them: the exact bytes
// for the terminal from TurnEnded, or a callable from RunCommand that is null when there is
// nothing to run. With a command set, TurnEnded gives an empty string, so a turn is told one way
// and not both. The command cases run a script in a temporary home that leaves what it received in
// files, and a failure comes back as an Error inside the message. Splitting the setting into words
// and choosing terminals by TERM_PROGRAM need no Notifier.
TEST(NotifyTest, OnlySlowTurnsOutOfFocusRing) {
  struct {
    const char* name;
    // The limit itself counts as slow: 2000 ms against 2000 rings, 9999 against 10000 does not.
    // Zero turns the ring off, even for a turn of 60000 ms.
    milliseconds after;
    bool focused;
    bool osc9;
    milliseconds elapsed;
    std::string want;
  } cases[] = {
      {"quick", milliseconds(10000), false, true, milliseconds(9999), ""},
      {"slow, in front", milliseconds(10000), true, true, milliseconds(14200), ""},
      {"slow, elsewhere", milliseconds(10000), false, false, milliseconds(14200), "\a"},
      {"slow, elsewhere, OSC 9 shown", milliseconds(10000), false, true, milliseconds(14200),
       "\a\x1b]9;dovrel: answer ready · 14.2s · model\a"},
      {"switched off", milliseconds(0), false, true, milliseconds(60000), ""},
      {"exactly the limit", milliseconds(2000), false, false, milliseconds(2000), "\a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Notifier n{.after = c.after, .focused = c.focused, .osc9 = c.osc9, .command = {}};
    EXPECT_EQ(n.TurnEnded(c.elapsed, "model"), c.want);
  }
}

// The model's name is the service's text: an escape or a bell in it cannot
// end the notification early or start a sequence of its own.
TEST(NotifyTest, TheModelNameCannotEndTheSequence) {
  // A limit of 1 ms, no focus and OSC 9 on are all needed here, or the model's name would not
  // reach the output at all.
  const Notifier n{.after = milliseconds(1), .focused = false, .osc9 = true, .command = {}};
  const std::string out = n.TurnEnded(milliseconds(5000), "evil\x1b]0;title\a\x1b[2J");
  ASSERT_TRUE(out.starts_with("\a\x1b]9;dovrel: answer ready · 5.0s · evil"));
  // The opening bell is one byte and ESC ]9; four, so the text starts at 5; taking size - 6 bytes
  // also leaves out the closing bell. What remains must hold no control byte that could end or
  // open a sequence.
  const std::string inner = out.substr(5, out.size() - 6);
  EXPECT_EQ(inner.find('\x1b'), std::string::npos) << inner;
  EXPECT_EQ(inner.find('\a'), std::string::npos) << inner;
  EXPECT_TRUE(out.ends_with("\a"));
}

// Spaces and tabs both separate, and runs of them or blanks at the ends make no empty words, so a
// setting of blanks alone gives an empty list, the same as no command.
TEST(NotifyTest, TheCommandSettingIsSplitAtBlanksOnly) {
  struct {
    const char* setting;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"notify-send", {"notify-send"}},
      {"  /usr/bin/notify-send\t-u low  ", {"/usr/bin/notify-send", "-u", "low"}},
      // no shell: quotes, variables and separators are plain text
      {"say \"$HOME\";rm", {"say", "\"$HOME\";rm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(CommandWords(c.setting), c.words);
  }
}

class NotifyCommandTest : public ::dovrel::testing::TempHomeTest {
 protected:
  // A stand-in command: a script that keeps its arguments and input in files.
  std::string Script(const std::string& body) {
    const std::string path = Home() + "/notify.sh";
    Write(path, "#!/bin/sh\n" + body + "\n");
    // The script is started by its path, so it needs the execute bit as well as its #! line.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
};

TEST_F(NotifyCommandTest, TheCommandGetsTheFactsOnItsInputInsteadOfTheBell) {
  // printf repeats its format for each argument, so every one ends in a bar and the file shows
  // where arguments begin and end.
  const std::string script = Script("printf '%s|' \"$@\" > " + Home() + "/args; cat > " + Home() + "/input");
  Notifier n{.after = milliseconds(1000), .focused = false, .osc9 = true, .command = {script, "--urgent", "$HOME"}};
  EXPECT_EQ(n.TurnEnded(milliseconds(5000), "m"), "") << "the command tells instead of the terminal";
  EXPECT_EQ(n.RunCommand(milliseconds(500), "m", "id"), nullptr) << "a quick turn runs nothing";
  n.focused = true;
  EXPECT_EQ(n.RunCommand(milliseconds(5000), "m", "id"), nullptr) << "nor one in front";
  n.focused = false;
  runtime::Cmd cmd = n.RunCommand(milliseconds(14200), "deepseek-chat", "20261219-101500");
  ASSERT_NE(cmd, nullptr);
  // Both files are read right after this call, so it may return only when the script has ended.
  const runtime::Msg msg = cmd();
  EXPECT_FALSE(msg.has_value()) << "no message when it worked";
  EXPECT_EQ(Read(Home() + "/args"), "--urgent|$HOME|");
  // Both sides are parsed, so the order of keys and the spacing do not matter.
  const auto input = nlohmann::json::parse(Read(Home() + "/input"));
  EXPECT_EQ(input, nlohmann::json::parse(R"({"event":"answer_ready","model":"deepseek-chat","elapsed_ms":14200,
                                             "conversation":"20261219-101500"})"));
}

TEST_F(NotifyCommandTest, AFailingCommandIsReported) {
  // The input is read to its end before exiting, so the failure met is status 4 and not a write to
  // a closed pipe.
  const std::string failing = Script("cat > /dev/null; exit 4");
  const struct {
    const char* name;
    std::vector<std::string> command;
    std::string error;
  } cases[] = {
      {"not found", {"no-such-notifier-here"}, "notify_command: no-such-notifier-here not found"},
      {"fails", {failing}, "notify_command: " + failing + ": exit status 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Notifier n{.after = milliseconds(1), .focused = false, .osc9 = false, .command = c.command};
    const runtime::Msg msg = n.RunCommand(milliseconds(10), "m", "id")();
    // The pointer form of any_cast gives null for an empty message or another type instead of
    // throwing, which lets the next line stop the case.
    const auto* err = std::any_cast<Error>(&msg);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->Message(), c.error);
  }
}

class Osc9Test : public ::dovrel::testing::TempHomeTest {};

TEST_F(Osc9Test, KnownTerminalsOnly) {
  struct {
    const char* program;
    bool shows;
  } cases[] = {{"iTerm.app", true},       {"WezTerm", true}, {"ghostty", true},
               {"Apple_Terminal", false}, {"tmux", false},   {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program ? c.program : "unset");
    // The null row stands for a variable that is not set; it is tested first because a std::string
    // cannot be built from a null pointer.
    SetEnv("TERM_PROGRAM", c.program ? std::optional<std::string>(c.program) : std::nullopt);
    EXPECT_EQ(TerminalShowsOsc9(), c.shows);
  }
}

}  // namespace
}  // namespace dovrel::repl
