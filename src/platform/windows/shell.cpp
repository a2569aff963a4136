/*
 * Runs a command in PowerShell and hands its output to a callback as it arrives. Standard output
 * and error share one pipe, while standard input is NUL, so a command that reads gets end of file
 * at once. One loop on the calling thread watches the pipe, the process and the context, and the
 * exit code is read last.
 */
#include "platform/shell.hpp"

#include <fmt/format.h>
#include <windows.h>

#include <array>
#include <string>

#include "platform/windows/handle.hpp"
#include "platform/windows/wide.hpp"

namespace dovrel::platform {
namespace {

using windows::Handle;

/// PowerShell's -EncodedCommand form: the command as UTF-16LE in base64, so
/// no quoting of the command line can change what runs.
std::wstring EncodedCommand(std::string_view command) {
  const std::wstring wide = windows::Widen(command);
  std::string bytes;
  for (wchar_t c : wide) {
    // Low byte first: "A" becomes 41 00, which the loop below turns into "QQA=".
    bytes += static_cast<char>(c & 0xff);
    bytes += static_cast<char>((c >> 8) & 0xff);
  }
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::wstring out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0) |
                       (i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0);
    out += static_cast<wchar_t>(kDigits[(n >> 18) & 63]);
    out += static_cast<wchar_t>(kDigits[(n >> 12) & 63]);
    out += i + 1 < bytes.size() ? static_cast<wchar_t>(kDigits[(n >> 6) & 63]) : L'=';
    out += i + 2 < bytes.size() ? static_cast<wchar_t>(kDigits[n & 63]) : L'=';
  }
  return out;
}

Error StartError(DWORD code) { return Error(fmt::format("start powershell: error {}", code)); }

}  // namespace

Result<ShellExit> RunShell(const Context& ctx, std::string_view command, const std::string& cwd,
                           const std::function<void(std::string_view)>& output) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle read_end;
  Handle write_end;
  if (!::CreatePipe(read_end.Out(), write_end.Out(), &inherit, 0)) return Fail(StartError(::GetLastError()));
  ::SetHandleInformation(read_end.Get(), HANDLE_FLAG_INHERIT, 0);
  Handle null_in(
      ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
  // Everything the command starts stays in the job and ends with it.
  Handle job(::CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // The job handle closes when RunShell returns, so processes left running in the background end
  // then.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_in.Get();
  startup.hStdOutput = write_end.Get();
  startup.hStdError = write_end.Get();
  std::wstring line = L"powershell.exe -NoLogo -NoProfile -NonInteractive -EncodedCommand " + EncodedCommand(command);
  const std::wstring folder = windows::Widen(cwd);
  PROCESS_INFORMATION info{};
  // Started suspended so that it cannot launch anything before it is in the job.
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                        folder.c_str(), &startup, &info)) {
    return Fail(StartError(::GetLastError()));
  }
  Handle process(info.hProcess);
  Handle thread(info.hThread);
  ::AssignProcessToJobObject(job.Get(), process.Get());
  ::ResumeThread(thread.Get());
  write_end.Close();  // the child holds its own copy: the pipe ends when it and its children do

  ShellExit result;
  std::array<char, 16384> buffer{};
  for (;;) {
    // The stopped flag makes this happen once; the loop goes on, to hand over output still in the
    // pipe.
    if (ctx.Done() && !result.stopped) {
      result.stopped = true;
      ::TerminateJobObject(job.Get(), 1);
    }
    DWORD available = 0;
    // ReadFile would block on an empty pipe and delay a stop, so peek first.
    if (!::PeekNamedPipe(read_end.Get(), nullptr, 0, nullptr, &available, nullptr)) break;
    if (available == 0) {
      if (::WaitForSingleObject(process.Get(), 50) == WAIT_OBJECT_0) {
        // Output may have arrived between the first peek and the exit, so look once more. An empty
        // pipe ends the loop even when a background child still holds it open.
        if (!::PeekNamedPipe(read_end.Get(), nullptr, 0, nullptr, &available, nullptr) || available == 0) break;
      }
      continue;
    }
    DWORD n = 0;
    if (!::ReadFile(read_end.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) || n == 0) break;
    // The view points into a reused buffer, so it is valid only during the call, and a piece may
    // end in the middle of a character.
    output(std::string_view(buffer.data(), n));
  }
  ::WaitForSingleObject(process.Get(), INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(process.Get(), &code);
  // A nonzero status is a result, not an error, and one such as 0xC0000005 turns negative here.
  result.code = static_cast<int>(code);
  return result;
}

}  // namespace dovrel::platform
