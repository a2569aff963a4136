// UTF-8 <-> UTF-16 and Win32 error texts, shared by the Windows platform files.
// Paths travel through the program as UTF-8 and become wide only at the API.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/error.hpp"

namespace dovrel::platform::windows {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

/// The system's text for error `code` as this program writes messages: lower-case
/// first letter, no trailing period or line break ("error <n>" when there is none).
std::string SystemMessage(DWORD code);

/// "<op> <path>: <system message>"; a missing file or folder wraps ErrNotExist.
Error SysError(std::string_view op, std::string_view path, DWORD code);

}  // namespace dovrel::platform::windows
