/*
 * Checks the terminal queries where no terminal is needed: pipes and an invalid descriptor, an
 * environment variable set and unset by the test, and the width of whatever standard output
 * happens to be.
 */
#include "platform/terminal_info.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace dovrel::platform {
namespace {

TEST(TerminalInfo, PipeIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_FALSE(IsTerminal(fds[0]));
  EXPECT_FALSE(IsTerminal(fds[1]));
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_FALSE(IsTerminal(-1));
}

TEST(TerminalInfo, GetEnvTellsUnsetFromEmpty) {
  ::setenv("DOVREL_TERMINAL_INFO_TEST", "", 1);
  // A variable set to nothing gives an empty string, while an unset one gives no value at all.
  EXPECT_EQ(GetEnv("DOVREL_TERMINAL_INFO_TEST"), std::optional<std::string>(""));
  ::setenv("DOVREL_TERMINAL_INFO_TEST", "24bit", 1);
  EXPECT_EQ(GetEnv("DOVREL_TERMINAL_INFO_TEST"), std::optional<std::string>("24bit"));
  ::unsetenv("DOVREL_TERMINAL_INFO_TEST");
  EXPECT_EQ(GetEnv("DOVREL_TERMINAL_INFO_TEST"), std::nullopt);
}

TEST(TerminalInfo, WidthOnlyForATerminal) {
  // Depends on how the tests are run: with output redirected there is no width to report.
  if (!IsTerminal(STDOUT_FILENO)) {
    EXPECT_EQ(TerminalWidth(), std::nullopt);
  } else {
    ASSERT_TRUE(TerminalWidth().has_value());
    EXPECT_GT(*TerminalWidth(), 0);
  }
}

TEST(TerminalInfo, VirtualTerminalIsANoOpOnPosix) {
  const Result<VirtualTerminal> vt = EnableVirtualTerminal();
  ASSERT_TRUE(vt.has_value());
  EXPECT_FALSE(vt->native_console);
  EXPECT_FALSE(vt->restore);
}

}  // namespace
}  // namespace dovrel::platform
