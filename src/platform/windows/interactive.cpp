#include "platform/interactive.hpp"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/terminal_info.hpp"

namespace dovrel::platform {

namespace {

bool IsCygwinPty(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_PIPE) return false;
  std::vector<unsigned char> buf(sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buf.data());
  if (!::GetFileInformationByHandleEx(h, FileNameInfo, info, static_cast<DWORD>(buf.size()))) {
    return false;
  }
  std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
  bool cygwin = name.rfind(L"\\msys-", 0) == 0 || name.rfind(L"\\cygwin-", 0) == 0;
  return cygwin && name.find(L"-pty") != std::wstring::npos;
}

}  // namespace

bool StdoutIsInteractive() {
  return IsTerminal(1) || IsCygwinPty(::GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace dovrel::platform
