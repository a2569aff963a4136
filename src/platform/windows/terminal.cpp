// The Windows console: the input handle in virtual-terminal input mode, so
// keys arrive as the same escape sequences a POSIX terminal sends and one
// decoder serves both; output with virtual-terminal processing. Resizes come
// as WINDOW_BUFFER_SIZE_EVENT records among the input; the wake-up is an
// event object waited on beside the input handle.
#include "platform/terminal.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "platform/windows/wide.hpp"

namespace dovrel::platform {
namespace {

// What the console control handler needs to put the console back when the
// window is closed (or the user logs off) while in raw mode. The handler
// runs on a thread of its own.
struct CloseState {
  std::mutex mu;
  bool raw = false;
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  DWORD in_mode = 0;
  DWORD out_mode = 0;
  std::wstring restore;
};
CloseState g_close;

void WriteConsoleAll(HANDLE out, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 1 << 14));
    if (::WriteConsoleW(out, text.data(), chunk, &written, nullptr) == 0 || written == 0) return;
    text.remove_prefix(written);
  }
}

// Puts the console back if it is still raw; the caller holds g_close.mu.
void RestoreLocked() {
  if (!g_close.raw) return;
  WriteConsoleAll(g_close.out, g_close.restore);
  ::SetConsoleMode(g_close.in, g_close.in_mode);
  ::SetConsoleMode(g_close.out, g_close.out_mode);
  g_close.raw = false;
}

BOOL WINAPI OnConsoleClose(DWORD event) {
  if (event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  std::lock_guard lock(g_close.mu);
  RestoreLocked();
  return FALSE;  // let the default handler end the process
}

// The last line of defence of a crash: an unhandled exception (access
// violation and the like), std::terminate or abort. The crashing thread may
// hold the lock already; then the console stays as it is rather than the
// process hanging.
void RestoreOnCrash() {
  if (!g_close.mu.try_lock()) return;
  RestoreLocked();
  g_close.mu.unlock();
}

LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
  RestoreOnCrash();
  return g_previous_filter != nullptr ? g_previous_filter(info) : EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void OnTerminate() {
  RestoreOnCrash();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

void OnAbort(int) { RestoreOnCrash(); }  // abort goes on to end the process

void InstallCrashHandlers() {
  g_previous_filter = ::SetUnhandledExceptionFilter(OnUnhandledException);
  g_previous_terminate = std::set_terminate(OnTerminate);
  std::signal(SIGABRT, OnAbort);
}

void RemoveCrashHandlers() {
  ::SetUnhandledExceptionFilter(g_previous_filter);
  std::set_terminate(g_previous_terminate);
  std::signal(SIGABRT, SIG_DFL);
}

// "<what>: <system message>".
Error LastError(std::string_view what) { return Error::Wrap(what, Error(windows::SystemMessage(::GetLastError()))); }

class ConsoleTerminal final : public Terminal {
 public:
  ConsoleTerminal(HANDLE in, HANDLE out, HANDLE wake) : in_(in), out_(out), wake_(wake) {
    DWORD mode = 0;
    out_is_console_ = ::GetConsoleMode(out_, &mode) != 0;
  }

  ~ConsoleTerminal() override {
    Restore();
    ::CloseHandle(wake_);
  }

  Result<> EnterRaw(std::string restore_sequence) override {
    if (raw_) return {};
    if (::GetConsoleMode(in_, &saved_in_) == 0) return Fail(LastError("enter raw mode"));
    if (::GetConsoleMode(out_, &saved_out_) == 0) return Fail(LastError("enter raw mode"));
    // Keys as VT sequences, resize records, no echo, no line editing, and
    // ctrl+c as a key instead of a control event. Quick-edit stays as the
    // user set it.
    DWORD in_mode =
        (saved_in_ | ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS) &
        ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT | ENABLE_MOUSE_INPUT);
    if (::SetConsoleMode(in_, in_mode) == 0) return Fail(LastError("enter raw mode"));
    // A cursor at the right margin waits there instead of wrapping at once
    // (DISABLE_NEWLINE_AUTO_RETURN), as the renderer expects; older consoles
    // lack that flag.
    DWORD out_mode = saved_out_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    if (::SetConsoleMode(out_, out_mode | DISABLE_NEWLINE_AUTO_RETURN) == 0 && ::SetConsoleMode(out_, out_mode) == 0) {
      Error err = LastError("enter raw mode");
      ::SetConsoleMode(in_, saved_in_);
      return Fail(err);
    }
    restore_ = std::move(restore_sequence);
    {
      std::lock_guard lock(g_close.mu);
      g_close.raw = true;
      g_close.in = in_;
      g_close.out = out_;
      g_close.in_mode = saved_in_;
      g_close.out_mode = saved_out_;
      g_close.restore = windows::Widen(restore_);
    }
    ::SetConsoleCtrlHandler(OnConsoleClose, TRUE);
    InstallCrashHandlers();
    raw_ = true;
    return {};
  }

  void SetRestoreSequence(std::string restore_sequence) override {
    std::lock_guard lock(g_close.mu);
    restore_ = std::move(restore_sequence);
    g_close.restore = windows::Widen(restore_);
  }

  void Restore() override {
    if (!raw_) return;
    raw_ = false;
    ::SetConsoleCtrlHandler(OnConsoleClose, FALSE);
    RemoveCrashHandlers();
    std::lock_guard lock(g_close.mu);
    if (!g_close.raw) return;  // the close handler got there first
    g_close.raw = false;
    (void)Write(restore_);  // while VT processing is still on
    ::SetConsoleMode(in_, saved_in_);
    ::SetConsoleMode(out_, saved_out_);
  }

  Result<TerminalSize> Size() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(out_, &info) == 0) return Fail(LastError("terminal size"));
    int width = info.srWindow.Right - info.srWindow.Left + 1;
    int height = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (width <= 0 || height <= 0) return Fail("terminal size: unknown");
    return TerminalSize{width, height};
  }

  Result<> Write(std::string_view bytes) override {
    if (out_is_console_) {
      std::wstring text = windows::Widen(bytes);
      std::wstring_view rest = text;
      while (!rest.empty()) {
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(rest.size(), 1 << 14));
        if (::WriteConsoleW(out_, rest.data(), chunk, &written, nullptr) == 0) {
          return Fail(LastError("write terminal"));
        }
        rest.remove_prefix(written);
      }
      return {};
    }
    while (!bytes.empty()) {
      DWORD written = 0;
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 16));
      if (::WriteFile(out_, bytes.data(), chunk, &written, nullptr) == 0) {
        return Fail(LastError("write terminal"));
      }
      bytes.remove_prefix(written);
    }
    return {};
  }

  Result<TerminalInput> Read(std::optional<std::chrono::milliseconds> timeout) override {
    HANDLE handles[2] = {in_, wake_};
    DWORD ms = INFINITE;
    if (timeout) {
      ms = static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(timeout->count(), 0, 1 << 30));
    }
    DWORD r = ::WaitForMultipleObjects(2, handles, FALSE, ms);
    if (r == WAIT_FAILED) return Fail(LastError("wait for terminal input"));
    TerminalInput in;
    if (r == WAIT_OBJECT_0) {
      if (auto read = ReadRecords(in); !read) return Fail(read.error());
    }
    return in;
  }

  void Wake() override { ::SetEvent(wake_); }

 private:
  // Drains the queued input records: key-down characters (the VT sequences,
  // UTF-16) become UTF-8 bytes, size records set `resized`.
  Result<> ReadRecords(TerminalInput& in) {
    DWORD count = 0;
    if (::GetNumberOfConsoleInputEvents(in_, &count) == 0) return Fail(LastError("read terminal"));
    if (count == 0) return {};
    std::vector<INPUT_RECORD> records(count);
    DWORD got = 0;
    if (::ReadConsoleInputW(in_, records.data(), count, &got) == 0) return Fail(LastError("read terminal"));
    std::wstring chars;
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& rec = records[i];
      if (rec.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        in.resized = true;
      } else if (rec.EventType == KEY_EVENT && rec.Event.KeyEvent.bKeyDown) {
        AppendKey(rec.Event.KeyEvent, chars);
      }
    }
    in.bytes = ToUtf8(chars);
    return {};
  }

  static void AppendKey(const KEY_EVENT_RECORD& key, std::wstring& chars) {
    wchar_t c = key.uChar.UnicodeChar;
    bool ctrl = (key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    if (c == 0 && !(ctrl && key.wVirtualKeyCode == VK_SPACE)) return;  // modifier keys alone
    for (WORD n = std::max<WORD>(key.wRepeatCount, 1); n > 0; --n) chars += c;
  }

  // A surrogate pair may be split across two reads: the high half waits.
  std::string ToUtf8(std::wstring chars) {
    if (pending_high_ != 0) {
      chars.insert(chars.begin(), pending_high_);
      pending_high_ = 0;
    }
    if (!chars.empty() && chars.back() >= 0xD800 && chars.back() <= 0xDBFF) {
      pending_high_ = chars.back();
      chars.pop_back();
    }
    std::string out;
    size_t start = 0;
    // NUL (ctrl+space) does not survive the conversion functions' string
    // handling everywhere, so convert around it.
    for (size_t i = 0; i <= chars.size(); ++i) {
      if (i == chars.size() || chars[i] == 0) {
        out += windows::Narrow(std::wstring_view(chars).substr(start, i - start));
        if (i < chars.size()) out += '\0';
        start = i + 1;
      }
    }
    return out;
  }

  HANDLE in_;
  HANDLE out_;
  HANDLE wake_;
  bool out_is_console_ = false;
  bool raw_ = false;
  DWORD saved_in_ = 0;
  DWORD saved_out_ = 0;
  std::string restore_;
  wchar_t pending_high_ = 0;
};

}  // namespace

Result<std::unique_ptr<Terminal>> OpenTerminal() {
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (in == INVALID_HANDLE_VALUE || in == nullptr || out == INVALID_HANDLE_VALUE || out == nullptr) {
    return Fail("open terminal: no console");
  }
  HANDLE wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset
  if (wake == nullptr) return Fail(LastError("open terminal"));
  return std::make_unique<ConsoleTerminal>(in, out, wake);
}

}  // namespace dovrel::platform
