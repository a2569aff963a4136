/*
 * Puts a yes/no question to the console itself and takes one typed line as the answer.
 * HasQuestionTerminal tests that both console ends open; AskOnTerminal opens them anew, writes the
 * question and leaves the verdict on the line to IsYes. No state is kept between calls.
 */
#include "platform/terminal_question.hpp"

#include <windows.h>

#include <string>

#include "platform/windows/handle.hpp"
#include "platform/windows/wide.hpp"

namespace dovrel::platform {
namespace {

using windows::Handle;

/// A console handle opened by name, so it is the console even when the
/// standard handles are pipes.
Handle OpenConsole(const wchar_t* name) {
  return Handle(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
}

// Only trailing blanks and line ends are stripped: "y\r\n" becomes "y", and a bare Enter becomes
// empty, which counts as yes. " y" and "YES" count as no.
bool IsYes(std::wstring answer) {
  while (!answer.empty() && (answer.back() == L'\r' || answer.back() == L'\n' || answer.back() == L' ')) {
    answer.pop_back();
  }
  return answer.empty() || answer == L"y" || answer == L"Y" || answer == L"yes" || answer == L"Yes";
}

}  // namespace

bool HasQuestionTerminal() { return OpenConsole(L"CONIN$").Valid() && OpenConsole(L"CONOUT$").Valid(); }

Result<bool> AskOnTerminal(std::string_view question) {
  const Handle in = OpenConsole(L"CONIN$");
  const Handle out = OpenConsole(L"CONOUT$");
  if (!in.Valid() || !out.Valid()) return Fail("no terminal to ask on");
  const std::wstring wide = windows::Widen(question);
  DWORD written = 0;
  if (!::WriteConsoleW(out.Get(), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
    return Fail("no terminal to ask on");
  }
  std::wstring answer(256, L'\0');
  DWORD read = 0;
  // A failed or empty read means no, unlike a bare Enter, which still delivers its line end.
  if (!::ReadConsoleW(in.Get(), answer.data(), static_cast<DWORD>(answer.size()), &read, nullptr) || read == 0) {
    return false;
  }
  answer.resize(read);
  return IsYes(std::move(answer));
}

}  // namespace dovrel::platform
