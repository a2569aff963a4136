// Terminal detection, environment and the console's escape-sequence mode.
#include "platform/terminal_info.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include "platform/windows/console.hpp"

namespace dovrel::platform {
namespace {

TEST(TerminalInfoTest, PipeAndNulAreNotTerminals) {
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
  // The descriptor takes over the handle, so _close also closes the write end; only the read end
  // needs its own CloseHandle.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(IsTerminal(fd));
  ::_close(fd);
  ::CloseHandle(read_end);

  // The C runtime's _isatty says yes to any character device, NUL included, so this case fails if
  // IsTerminal relies on that alone.
  const int nul = ::_open("NUL", _O_WRONLY);
  ASSERT_GE(nul, 0);
  EXPECT_FALSE(IsTerminal(nul));  // a character device, but no console
  ::_close(nul);
}

TEST(TerminalInfoTest, GetEnvTellsUnsetFromEmptyAndConvertsToUtf8) {
  const wchar_t* name = L"DOVREL_TERMINAL_INFO_TEST";
  // This changes the process's environment but not the C runtime's copy, so GetEnv must read the
  // former to see it. Unlike _wputenv_s, it keeps an empty value as a set variable.
  ASSERT_TRUE(::SetEnvironmentVariableW(name, L""));
  EXPECT_EQ(GetEnv("DOVREL_TERMINAL_INFO_TEST"), std::optional<std::string>(""));
  ASSERT_TRUE(::SetEnvironmentVariableW(name, L"gr\u00fc\u00dfe \u2713"));
  EXPECT_EQ(GetEnv("DOVREL_TERMINAL_INFO_TEST"), std::optional<std::string>("grüße ✓"));
  // A null value deletes the variable, which must read as nullopt and not as "".
  ASSERT_TRUE(::SetEnvironmentVariableW(name, nullptr));
  EXPECT_EQ(GetEnv("DOVREL_TERMINAL_INFO_TEST"), std::nullopt);
}

using ConsoleInfoTest = testing::ConsoleTest;

TEST_F(ConsoleInfoTest, ConsoleIsATerminalWithAWidth) {
  EXPECT_TRUE(IsTerminal(1));
  ASSERT_TRUE(TerminalWidth().has_value());
  EXPECT_GT(*TerminalWidth(), 0);
}

TEST_F(ConsoleInfoTest, VirtualTerminalSwitchesModeAndCodePageAndRestoresBoth) {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode_before = 0;
  ASSERT_TRUE(::GetConsoleMode(out, &mode_before));
  // The bit is cleared first because a console may start with it on, and then the switch would
  // prove nothing.
  ASSERT_TRUE(::SetConsoleMode(out, mode_before & ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING)));
  // Any code page other than UTF-8 will do; the later checks need a visible change in both
  // directions.
  const UINT cp_before = 437;
  ASSERT_TRUE(::SetConsoleOutputCP(cp_before));

  auto vt = EnableVirtualTerminal();
  ASSERT_TRUE(vt) << vt.error().Message();
  EXPECT_TRUE(vt->native_console);
  DWORD mode = 0;
  ASSERT_TRUE(::GetConsoleMode(out, &mode));
  EXPECT_NE(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
  EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));

  ASSERT_TRUE(vt->restore);
  vt->restore();
  ASSERT_TRUE(::GetConsoleMode(out, &mode));
  // Restoring goes back to the state found by EnableVirtualTerminal, which is the cleared bit set
  // up above and not the console's first mode.
  EXPECT_EQ(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
  EXPECT_EQ(::GetConsoleOutputCP(), cp_before);
  ::SetConsoleMode(out, mode_before);
}

}  // namespace
}  // namespace dovrel::platform
