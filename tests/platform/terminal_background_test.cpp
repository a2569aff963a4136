// The background query against a pseudo-terminal standing in for the
// terminal: one that answers OSC 11, one that answers only the device
// attributes, and one that stays silent.
#include "platform/terminal_background.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/terminal_keyboard.hpp"

namespace dovrel::platform {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal pair: the program's side and the terminal's side.
struct Pty {
  Pty() {
    terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal, 0);
    EXPECT_EQ(::grantpt(terminal), 0);
    EXPECT_EQ(::unlockpt(terminal), 0);
    program = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    EXPECT_GE(program, 0);
  }
  ~Pty() {
    ::close(program);
    ::close(terminal);
  }
  int terminal = -1;
  int program = -1;
};

// Plays the terminal: reads what the program asks (up to the device
// attributes question) and sends `reply`.
std::thread Answer(int terminal, std::string reply, std::string question = "\x1b]11;?") {
  return std::thread([terminal, reply, question] {
    std::string asked;
    char buffer[64];
    while (asked.find("\x1b[c") == std::string::npos) {
      pollfd p{terminal, POLLIN, 0};
      if (::poll(&p, 1, 10000) <= 0) return;
      const ssize_t n = ::read(terminal, buffer, sizeof buffer);
      if (n <= 0) return;
      asked.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_NE(asked.find(question), std::string::npos);
    if (!reply.empty()) {
      EXPECT_EQ(::write(terminal, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    }
  });
}

TEST(QueryBackgroundColor, ReadsTheColourOfATerminalThatAnswers) {
  Pty pty;
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.program, &before), 0);
  std::thread terminal = Answer(pty.terminal, "\x1b]11;rgb:ffff/fafa/f0f0\x1b\\\x1b[?62;22c");
  // Generous: the answer ends the wait, not the clock.
  EXPECT_EQ(QueryBackgroundColor(pty.program, pty.program, 10s), "#FFFAF0");
  terminal.join();
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.program, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);  // echo and line editing are back
}

TEST(QueryBackgroundColor, GivesNothingWhenTheTerminalDoesNotTell) {
  {
    // Knows only the device attributes: answered at once, no colour.
    Pty pty;
    std::thread terminal = Answer(pty.terminal, "\x1b[?1;2c");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(QueryBackgroundColor(pty.program, pty.program, 10s), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 9s);  // did not sit out the wait
    terminal.join();
  }
  {
    // Says nothing at all: the wait ends it.
    Pty pty;
    std::thread terminal = Answer(pty.terminal, "");
    EXPECT_EQ(QueryBackgroundColor(pty.program, pty.program, 100ms), std::nullopt);
    terminal.join();
  }
  // Not a terminal: not even asked.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(QueryBackgroundColor(pipe_ends[0], pipe_ends[1], 10s), std::nullopt);
  pollfd p{pipe_ends[0], POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0) << "wrote a question into a pipe";
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

TEST(ParseBackgroundAnswer, ReadsEveryDigitCountAndEitherEnding) {
  struct Case {
    std::string_view answer;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"\x1b]11;rgb:0000/0000/0000\x07", "#000000"},
      {"\x1b]11;rgb:1e1e/1e1e/1e1e\x1b\\", "#1E1E1E"},
      {"\x1b]11;rgb:f/8/0\x07", "#FF8800"},
      {"\x1b]11;rgb:ff/80/00\x07", "#FF8000"},
      {"noise\x1b[?62c\x1b]11;rgb:fff/000/fff\x07", "#FF00FF"},
      {"\x1b]11;rgb:ffff/ffff\x07", std::nullopt},
      {"\x1b]11;rgb:fffff/0/0\x07", std::nullopt},
      {"\x1b]11;rgb:ffff/ffff/ffff", std::nullopt},      // cut short
      {"\x1b]10;rgb:ffff/ffff/ffff\x07", std::nullopt},  // the foreground, not ours
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer.substr(c.answer.empty() ? 0 : 1)));
    EXPECT_EQ(ParseBackgroundAnswer(c.answer), c.want);
  }
}

}  // namespace
}  // namespace dovrel::platform

namespace dovrel::platform {
namespace {

TEST(QueryKittyKeyboard, AsksAndReadsTheFlagsAnswer) {
  struct {
    const char* reply;
    bool speaks;
  } cases[] = {
      {"\x1b[?0u\x1b[?62;22c", true},
      {"\x1b[?15u\x1b[?1;2c", true},
      {"\x1b[?1;2c", false},  // only the device attributes: no protocol
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    Pty pty;
    std::thread terminal = Answer(pty.terminal, c.reply, "\x1b[?u");
    EXPECT_EQ(QueryKittyKeyboard(pty.program, pty.program, 10s), c.speaks);
    terminal.join();
  }
}

TEST(HasKittyKeyboardAnswer, WantsDigitsBetweenTheMarkAndU) {
  EXPECT_TRUE(HasKittyKeyboardAnswer("junk\x1b[?7u"));
  EXPECT_FALSE(HasKittyKeyboardAnswer("\x1b[?u"));
  EXPECT_FALSE(HasKittyKeyboardAnswer("\x1b[?62;22c"));
  EXPECT_FALSE(HasKittyKeyboardAnswer(""));
}

}  // namespace
}  // namespace dovrel::platform
