// Helper programs on Windows: started with CreateProcessW (no shell, no
// console of their own), fed their input through a pipe, waited for with a
// deadline.
#include "platform/run_program.hpp"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/terminal_info.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/wide.hpp"

namespace dovrel::platform {

using windows::Handle;

std::optional<std::string> FindProgram(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find_first_of("/\\") != std::string_view::npos) return std::string(name);
  // With the search path given, the current folder is not looked in.
  const std::wstring path = windows::Widen(GetEnv("PATH").value_or(""));
  if (path.empty()) return std::nullopt;
  wchar_t found[MAX_PATH];
  const DWORD n = ::SearchPathW(path.c_str(), windows::Widen(name).c_str(), L".exe", MAX_PATH, found, nullptr);
  if (n == 0 || n >= MAX_PATH) return std::nullopt;
  return windows::Narrow(std::wstring_view(found, n));
}

Result<> RunWithInput(const std::string& program, const std::vector<std::string>& argv, std::string_view input,
                      std::chrono::milliseconds limit) {
  const std::string& name = argv.front();
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle read_end, write_end;
  // A pipe that holds all of the input: writing it never waits for the
  // child, so a program that never reads cannot hold us past the deadline.
  const DWORD room = static_cast<DWORD>(std::max<size_t>(input.size() + 1, 4096));
  if (!::CreatePipe(read_end.Out(), write_end.Out(), &inherit, room)) {
    return Fail(windows::SysError("pipe for", name, ::GetLastError()));
  }
  ::SetHandleInformation(write_end.Get(), HANDLE_FLAG_INHERIT, 0);  // only the child's end is inherited
  std::wstring command = windows::QuoteArgument(windows::Widen(program));
  for (size_t i = 1; i < argv.size(); ++i) command += L" " + windows::QuoteArgument(windows::Widen(argv[i]));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = read_end.Get();
  startup.hStdOutput = nullptr;
  startup.hStdError = nullptr;
  PROCESS_INFORMATION process{};
  const std::wstring wide_program = windows::Widen(program);
  if (!::CreateProcessW(wide_program.c_str(), command.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process)) {
    return Fail(windows::SysError("start", name, ::GetLastError()));
  }
  Handle child{process.hProcess};
  ::CloseHandle(process.hThread);
  read_end.Close();
  bool fed = true;
  while (!input.empty()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(input.size(), 1 << 16));
    if (!::WriteFile(write_end.Get(), input.data(), chunk, &wrote, nullptr)) {
      fed = false;
      break;
    }
    input.remove_prefix(wrote);
  }
  write_end.Close();  // end of input
  if (::WaitForSingleObject(child.Get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    ::TerminateProcess(child.Get(), 1);
    ::WaitForSingleObject(child.Get(), INFINITE);
    return Fail(name + ": did not finish");
  }
  DWORD code = 0;
  ::GetExitCodeProcess(child.Get(), &code);
  if (code != 0) return Fail(name + ": exit status " + std::to_string(code));
  if (!fed) return Fail(name + ": did not read the text");
  return {};
}

}  // namespace dovrel::platform
