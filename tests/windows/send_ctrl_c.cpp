// dovrel-send-ctrl-c: runs a command on this console and presses Ctrl+C for
// it once a file has content, the way a person would interrupt a running
// answer. Exits with the command's own exit code.
//
//   dovrel-send-ctrl-c.exe WATCHED_FILE COMMAND [ARGS...]
//
// The event goes to every process on the console (process group 0); this
// program ignores it itself. The command must share the console, so it is
// started without a new process group (that would switch Ctrl+C off for it).
// Under Wine the console must be a real one: run this inside a terminal (the
// smoke suite uses a pseudo-terminal from `script`); Wine's console without
// a terminal refuses control events.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/windows/command_line.hpp"

namespace {

BOOL WINAPI Swallow(DWORD) { return TRUE; }

bool HasContent(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return ::GetFileAttributesExW(path, GetFileExInfoStandard, &data) != 0 &&
         (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: dovrel-send-ctrl-c WATCHED_FILE COMMAND [ARGS...]\n");
    return 2;
  }
  std::wstring command;
  for (int i = 2; i < argc; ++i) command += (i > 2 ? L" " : L"") + dovrel::platform::windows::QuoteArgument(argv[i]);

  // This program is not the one to stop. A handler, not the NULL "ignore"
  // switch: that switch would be inherited and make the command deaf too.
  ::SetConsoleCtrlHandler(Swallow, TRUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "dovrel-send-ctrl-c: cannot start the command (error %lu)\n", ::GetLastError());
    return 2;
  }
  ::CloseHandle(process.hThread);

  // Wait (at most a minute) for the command to write, then interrupt it.
  for (int i = 0; i < 600 && !HasContent(argv[1]); ++i) {
    if (::WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) break;
  }
  if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    std::fprintf(stderr, "dovrel-send-ctrl-c: no console event (error %lu)\n", ::GetLastError());
  }
  if (::WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "dovrel-send-ctrl-c: the command did not stop\n");
    ::TerminateProcess(process.hProcess, 124);
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
