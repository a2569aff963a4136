// The clipboard on Windows: the text goes on the Win32 clipboard as
// CF_UNICODETEXT, with the line breaks Windows programs expect.
#include "platform/clipboard.hpp"

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/windows/wide.hpp"

namespace dovrel::platform {
namespace {

/// "\n" becomes "\r\n" (a "\r\n" already there stays as it is).
std::wstring WithCrLf(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

/// Another program may hold the clipboard for a moment: try a few times.
bool OpenClipboardPatiently() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (::OpenClipboard(nullptr)) return true;
    ::Sleep(20);
  }
  return false;
}

}  // namespace

Result<> WriteClipboard(std::string_view text) {
  const std::wstring wide = WithCrLf(windows::Widen(text));
  const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return Fail(windows::SysError("allocate", "clipboard", ::GetLastError()));
  void* target = ::GlobalLock(memory);
  if (target == nullptr) {
    const DWORD code = ::GetLastError();
    ::GlobalFree(memory);
    return Fail(windows::SysError("lock", "clipboard", code));
  }
  std::memcpy(target, wide.c_str(), bytes);
  ::GlobalUnlock(memory);

  if (!OpenClipboardPatiently()) {
    const DWORD code = ::GetLastError();
    ::GlobalFree(memory);
    return Fail(windows::SysError("open", "clipboard", code));
  }
  ::EmptyClipboard();
  // On success the clipboard owns the memory; on failure it stays ours.
  if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    const DWORD code = ::GetLastError();
    ::CloseClipboard();
    ::GlobalFree(memory);
    return Fail(windows::SysError("write", "clipboard", code));
  }
  ::CloseClipboard();
  return {};
}

// The Win32 clipboard needs no help from the terminal.
std::optional<std::string> TerminalClipboard(std::string_view /*text*/) { return std::nullopt; }

}  // namespace dovrel::platform
