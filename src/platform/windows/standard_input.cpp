#include "platform/standard_input.hpp"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/terminal_info.hpp"
#include "platform/windows/cygwin_pty.hpp"
#include "platform/windows/wide.hpp"

namespace dovrel::platform {
namespace {

HANDLE StdinHandle() { return ::GetStdHandle(STD_INPUT_HANDLE); }

/// Bytes waiting in the pipe; nullopt when the writer has gone (end of input)
/// or the pipe cannot be asked.
std::optional<DWORD> PipeAvailable(HANDLE h) {
  DWORD available = 0;
  if (!::PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) return std::nullopt;
  return available;
}

}  // namespace

InputSource StandardInputSource() {
  const HANDLE h = StdinHandle();
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return InputSource::None;
  switch (::GetFileType(h)) {
    case FILE_TYPE_DISK:
      return InputSource::File;
    case FILE_TYPE_PIPE:
      return windows::IsCygwinPty(h) ? InputSource::Terminal : InputSource::Pipe;
    case FILE_TYPE_CHAR:
      return IsTerminal(0) ? InputSource::Terminal : InputSource::Device;
    default:
      return InputSource::None;
  }
}

bool WaitStandardInput(std::chrono::milliseconds timeout) {
  const HANDLE h = StdinHandle();
  if (::GetFileType(h) != FILE_TYPE_PIPE) {
    // A file is always ready; anything else is waited on as an object.
    return ::GetFileType(h) == FILE_TYPE_DISK ||
           ::WaitForSingleObject(h, static_cast<DWORD>(timeout.count())) != WAIT_TIMEOUT;
  }
  // Pipes cannot be waited on for data: ask every few milliseconds.
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto available = PipeAvailable(h);
    if (!available || *available > 0) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    ::Sleep(10);
  }
}

Result<std::string> ReadStandardInput(std::size_t max) {
  const HANDLE h = StdinHandle();
  DWORD want = static_cast<DWORD>(std::min<std::size_t>(max, 1u << 20));
  if (::GetFileType(h) == FILE_TYPE_PIPE) {
    const auto available = PipeAvailable(h);
    if (!available) return std::string();  // the writer has gone: end of input
    want = std::min<DWORD>(want, *available);
  }
  std::string buf(want, '\0');
  DWORD got = 0;
  if (!::ReadFile(h, buf.data(), want, &got, nullptr)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return std::string();
    return Fail(windows::SysError("read standard input", "", code));
  }
  buf.resize(got);
  return buf;
}

}  // namespace dovrel::platform
