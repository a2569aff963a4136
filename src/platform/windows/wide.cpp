/*
 * Converts text between UTF-8 and UTF-16 and turns Win32 error codes into messages. SystemMessage
 * passes the system's wide text through Narrow, and SysError puts the operation and path in front
 * of the result. The functions share no state.
 */
#include "platform/windows/wide.hpp"

#include <cctype>

#include "platform/files.hpp"

namespace dovrel::platform::windows {

std::wstring Widen(std::string_view utf8) {
  // The API rejects a length of zero, so empty input is answered here.
  if (utf8.empty()) return {};
  // The first call only measures, the second fills. Because the length is passed explicitly, no
  // terminator is counted: "é", two bytes, gives n = 1.
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string SystemMessage(DWORD code) {
  wchar_t* buf = nullptr;
  // The system allocates the text and stores its address in buf, hence the cast and the LocalFree
  // below. Inserts are ignored because no arguments are supplied for them.
  DWORD len = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text = len > 0 ? Narrow(std::wstring_view(buf, len)) : "";
  if (buf != nullptr) ::LocalFree(buf);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) return "error " + std::to_string(code);
  text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

Error SysError(std::string_view op, std::string_view path, DWORD code) {
  std::string prefix(op);
  if (!path.empty()) {
    prefix += ' ';
    prefix += path;
  }
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
    return Error::Wrap(prefix, ErrNotExist);
  }
  return Error::Wrap(prefix, Error(SystemMessage(code)));
}

}  // namespace dovrel::platform::windows
