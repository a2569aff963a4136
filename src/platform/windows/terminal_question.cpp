#include "platform/terminal_question.hpp"

#include <windows.h>

#include <string>

#include "platform/windows/wide.hpp"

namespace dovrel::platform {
namespace {

/// A console handle opened by name, so it is the console even when the
/// standard handles are pipes; closed when it goes out of scope.
class Console {
 public:
  explicit Console(const wchar_t* name)
      : handle_(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {}
  ~Console() {
    if (Ok()) ::CloseHandle(handle_);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  bool Ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

bool IsYes(std::wstring answer) {
  while (!answer.empty() && (answer.back() == L'\r' || answer.back() == L'\n' || answer.back() == L' ')) {
    answer.pop_back();
  }
  return answer.empty() || answer == L"y" || answer == L"Y" || answer == L"yes" || answer == L"Yes";
}

}  // namespace

bool HasQuestionTerminal() { return Console(L"CONIN$").Ok() && Console(L"CONOUT$").Ok(); }

Result<bool> AskOnTerminal(std::string_view question) {
  Console in(L"CONIN$");
  Console out(L"CONOUT$");
  if (!in.Ok() || !out.Ok()) return Fail("no terminal to ask on");
  const std::wstring wide = windows::Widen(question);
  DWORD written = 0;
  if (!::WriteConsoleW(out.Get(), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
    return Fail("no terminal to ask on");
  }
  std::wstring answer(256, L'\0');
  DWORD read = 0;
  if (!::ReadConsoleW(in.Get(), answer.data(), static_cast<DWORD>(answer.size()), &read, nullptr) || read == 0) {
    return false;
  }
  answer.resize(read);
  return IsYes(std::move(answer));
}

}  // namespace dovrel::platform
