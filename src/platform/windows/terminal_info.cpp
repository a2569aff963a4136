#include "platform/terminal_info.hpp"

#include <io.h>
#include <windows.h>

#include <string>

namespace dovrel::platform {
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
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
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0) {
    return std::nullopt;
  }
  const int width = info.srWindow.Right - info.srWindow.Left + 1;
  if (width <= 0) return std::nullopt;
  return width;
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
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == INVALID_HANDLE_VALUE || ::GetConsoleMode(out, &mode) == 0) {
    return Fail("enable virtual terminal: standard output is not a console");
  }
  VirtualTerminal vt{.native_console = true, .restore = {}};
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return vt;
  if (::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
    return Fail("enable virtual terminal: console does not support escape sequences");
  }
  vt.restore = [out, mode] { ::SetConsoleMode(out, mode); };
  return vt;
}

}  // namespace dovrel::platform
