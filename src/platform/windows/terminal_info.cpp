#include "platform/terminal_info.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/windows/wide.hpp"

namespace dovrel::platform {

using windows::Narrow;
using windows::Widen;

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// The visible part of standard output's console buffer, in cells.
std::optional<SMALL_RECT> ConsoleWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0) return std::nullopt;
  return info.srWindow;
}

}  // namespace

bool IsTerminal(int fd) {
  // _isatty also answers true for NUL and other character devices; only a
  // console has a console mode.
  HANDLE h = HandleOf(fd);
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

std::optional<int> TerminalWidth() {
  const auto window = ConsoleWindow();
  if (!window || window->Right < window->Left) return std::nullopt;
  return window->Right - window->Left + 1;
}

std::optional<int> TerminalHeight() {
  const auto window = ConsoleWindow();
  if (!window || window->Bottom < window->Top) return std::nullopt;
  return window->Bottom - window->Top + 1;
}

std::optional<std::string> GetEnv(std::string_view name) {
  const std::wstring key = Widen(name);
  // An empty variable also yields 0; only the error code tells it from an unset one.
  ::SetLastError(ERROR_SUCCESS);
  const DWORD size = ::GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  if (size == 0) {
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  const DWORD written = ::GetEnvironmentVariableW(key.c_str(), value.data(), size);
  value.resize(written);
  return Narrow(value);
}

Result<VirtualTerminal> EnableVirtualTerminal() {
  // The C runtime would turn every "\n" into "\r\n": an answer redirected to
  // a file must keep its bytes, as everywhere else. (A console needs no "\r":
  // outside raw mode a line feed also returns to the line's start.)
  std::fflush(stdout);
  std::fflush(stderr);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == INVALID_HANDLE_VALUE || ::GetConsoleMode(out, &mode) == 0) {
    return Fail("enable virtual terminal: standard output is not a console");
  }
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
      ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
    return Fail("enable virtual terminal: console does not support escape sequences");
  }
  // The program writes UTF-8 bytes; the console reads them in its output code
  // page (an OEM one by default), so "✓" would come out as three wrong
  // characters. The code page belongs to the console, not the process, and
  // is put back for the shell that started us.
  const UINT code_page = ::GetConsoleOutputCP();
  ::SetConsoleOutputCP(CP_UTF8);
  return VirtualTerminal{.native_console = true, .restore = [out, mode, code_page] {
                           ::SetConsoleOutputCP(code_page);
                           ::SetConsoleMode(out, mode);
                         }};
}

}  // namespace dovrel::platform
