#include "platform/home.hpp"

// windows.h first: the shell headers rely on its macros.
// clang-format off
#include <windows.h>

#include <shlobj.h>
// clang-format on

#include <cstdlib>

#include "platform/windows/wide.hpp"

namespace dovrel::platform {

Result<std::string> HomeDir() {
  if (const wchar_t* profile = ::_wgetenv(L"USERPROFILE"); profile != nullptr && *profile != L'\0') {
    return windows::Narrow(profile);
  }
  PWSTR path = nullptr;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path))) {
    std::string out = windows::Narrow(path);
    ::CoTaskMemFree(path);
    if (!out.empty()) return out;
  } else if (path != nullptr) {
    ::CoTaskMemFree(path);
  }
  return Fail("%userprofile% is not defined");
}

}  // namespace dovrel::platform
