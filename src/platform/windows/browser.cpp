#include "platform/browser.hpp"

#include <windows.h>

#include <string>

#include "platform/windows/command_line.hpp"
#include "platform/windows/wide.hpp"

namespace dovrel::platform {

namespace {

// rundll32 from the system folder by full path: a bare name would also be
// looked up in the current folder, where anything could be waiting.
Result<std::wstring> Rundll32Path() {
  wchar_t dir[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return Fail(windows::SysError("locate", "rundll32", ::GetLastError()));
  return std::wstring(dir, n) + L"\\rundll32.exe";
}

}  // namespace

Result<> OpenBrowser(std::string_view url) {
  if (!IsWebURL(url)) return Fail("open browser: not a web address");
  auto program = Rundll32Path();
  if (!program) return Fail(program.error());
  std::wstring command =
      windows::QuoteArgument(*program) + L" url.dll,FileProtocolHandler " + windows::QuoteArgument(windows::Widen(url));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // No handles inherited and no console: the launcher is on its own.
  if (!::CreateProcessW(program->c_str(), command.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process)) {
    return Fail(windows::SysError("start", "rundll32", ::GetLastError()));
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return {};
}

}  // namespace dovrel::platform
