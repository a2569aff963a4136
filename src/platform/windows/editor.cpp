#include "platform/editor.hpp"

#include <fmt/format.h>
#include <windows.h>

#include "platform/windows/command_line.hpp"
#include "platform/windows/wide.hpp"

namespace dovrel::platform {
namespace {

// A bare program name looked up in PATH only: CreateProcess's own search
// starts with the current folder, where anything could be waiting.
std::wstring Resolve(const std::wstring& program) {
  if (program.find_first_of(L"\\/:") != std::wstring::npos) return program;
  const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return program;
  std::wstring path(size, L'\0');
  path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), size));
  wchar_t found[MAX_PATH];
  const DWORD n = ::SearchPathW(path.c_str(), program.c_str(), L".exe", MAX_PATH, found, nullptr);
  return n > 0 && n < MAX_PATH ? std::wstring(found, n) : program;
}

}  // namespace

std::string DefaultEditor() { return "notepad"; }

Result<> RunEditor(const std::vector<std::string>& words, const std::string& file) {
  if (words.empty()) return Fail("editor: empty command");
  const std::wstring program = Resolve(windows::Widen(words[0]));
  std::wstring command = windows::QuoteArgument(program);
  for (std::size_t i = 1; i < words.size(); ++i) command += L" " + windows::QuoteArgument(windows::Widen(words[i]));
  command += L" " + windows::QuoteArgument(windows::Widen(file));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // The console is shared: a console editor draws in it, and it is waited for.
  if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return Fail(windows::SysError("start", words[0], ::GetLastError()));
  }
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  if (code != 0) return Fail(fmt::format("{} exited with status {}", words[0], code));
  return {};
}

}  // namespace dovrel::platform
