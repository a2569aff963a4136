#include "platform/browser.hpp"

#include <windows.h>

#include <string>

#include "platform/windows/wide.hpp"

namespace dovrel::platform {

namespace {

// `arg` written so that the C runtime's command-line parser reads it back as
// one argument: quoted only when it holds a blank or a quote, backslashes
// doubled only where they precede a quote.
std::wstring escapeArg(std::wstring_view arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring_view::npos) return std::wstring(arg);
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  out += L'"';
  return out;
}

// rundll32 from the system folder by full path: a bare name would also be
// looked up in the current folder, where anything could be waiting.
Result<std::wstring> rundll32Path() {
  wchar_t dir[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return Fail(windows::SysError("locate", "rundll32", ::GetLastError()));
  return std::wstring(dir, n) + L"\\rundll32.exe";
}

}  // namespace

Result<> OpenBrowser(std::string_view url) {
  if (!IsWebURL(url)) return Fail("open browser: not a web address");
  auto program = rundll32Path();
  if (!program) return Fail(program.error());
  std::wstring command = escapeArg(*program) + L" url.dll,FileProtocolHandler " +
                         escapeArg(windows::Widen(url));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // No handles inherited and no console: the launcher is on its own.
  if (!::CreateProcessW(program->c_str(), command.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                        &process)) {
    return Fail(windows::SysError("start", "rundll32", ::GetLastError()));
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return {};
}

}  // namespace dovrel::platform
