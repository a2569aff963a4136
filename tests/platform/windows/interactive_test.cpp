// Standard output counts as interactive on a console and on the named pipe
// that Cygwin and MSYS terminals (mintty) hand a program instead of one.
#include "platform/interactive.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/windows/console.hpp"

namespace dovrel::platform {
namespace {

/// Whether standard output counts as interactive while it is the client end
/// of a named pipe called `name` (the C runtime's descriptor 1 and the
/// process's standard handle both point there meanwhile).
bool InteractiveOnPipe(const std::wstring& name) {
  const std::wstring path = L"\\\\.\\pipe\\" + name;
  HANDLE server = ::CreateNamedPipeW(path.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  EXPECT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE client = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(client, INVALID_HANDLE_VALUE);
  HANDLE saved_handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  std::fflush(stdout);
  const int saved_fd = ::_dup(1);
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(client), _O_WRONLY);
  ::_dup2(fd, 1);
  ::SetStdHandle(STD_OUTPUT_HANDLE, client);

  const bool interactive = StdoutIsInteractive();

  ::_dup2(saved_fd, 1);
  ::SetStdHandle(STD_OUTPUT_HANDLE, saved_handle);
  ::_close(saved_fd);
  ::_close(fd);  // closes `client` too
  ::CloseHandle(server);
  return interactive;
}

TEST(InteractiveTest, CygwinAndMsysPseudoTerminalPipesCount) {
  struct Case {
    const wchar_t* pipe;
    bool interactive;
  };
  const Case cases[] = {
      {L"msys-1888ae32e00d56aa-pty0-to-master", true},
      {L"cygwin-e022582115c10879-pty3-to-master", true},
      {L"msys-1888ae32e00d56aa-pipe-0x12", false},
      {L"dovrel-test-pty0-to-master", false},
      {L"cygwin-pty", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.pipe)));
    EXPECT_EQ(InteractiveOnPipe(c.pipe), c.interactive);
  }
}

using ConsoleInteractiveTest = testing::ConsoleTest;

TEST_F(ConsoleInteractiveTest, ConsoleCounts) { EXPECT_TRUE(StdoutIsInteractive()); }

}  // namespace
}  // namespace dovrel::platform
