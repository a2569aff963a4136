/*
 * Recognises a Cygwin or MSYS terminal by the name of the pipe behind a handle.
 */
#include "platform/windows/cygwin_pty.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace dovrel::platform::windows {

bool IsCygwinPty(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_PIPE) return false;
  // The name is written into the same buffer as the struct, and its length is in bytes.
  std::vector<unsigned char> buf(sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buf.data());
  if (!::GetFileInformationByHandleEx(h, FileNameInfo, info, static_cast<DWORD>(buf.size()))) {
    return false;
  }
  // "\msys-<hash>-pty<n>-to-master", "\cygwin-<hash>-pty<n>-from-master", ...
  const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
  for (std::wstring_view prefix : {L"\\msys-", L"\\cygwin-"}) {
    // The prefix alone is not enough: "-pty" must follow somewhere after it.
    if (name.starts_with(prefix)) return name.find(L"-pty", prefix.size()) != std::wstring::npos;
  }
  return false;
}

}  // namespace dovrel::platform::windows
