// The process's interactive terminal as the UI runtime sees it: raw-mode
// switching, input bytes with a wake-up, output, the window size and resize
// notifications. Input is the terminal's own byte Stream (VT sequences on
// every platform; the Windows console is put into VT input mode), so one key
// decoder serves all of them. Only one terminal is in raw mode at a time.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.hpp"

namespace dovrel::platform {

struct TerminalSize {
  int width = 0;
  int height = 0;
};

/// What one `Terminal::Read` saw.
struct TerminalInput {
  /// Raw input bytes, possibly empty (time-out, wake-up or resize only).
  std::string bytes;
  /// The window size changed since the previous read.
  bool resized = false;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  /// Raw mode: no echo, no line editing, no signal keys (ctrl+c arrives as a
  /// byte), no output translation. `restore_sequence` is written whenever raw
  /// mode is left: by `Restore`, and also when the process dies while in raw
  /// mode: SIGTERM/SIGHUP/SIGQUIT and the fatal SIGABRT (std::terminate and
  /// failed assertions), SIGSEGV, SIGBUS, SIGFPE, SIGILL on POSIX; a console
  /// close event, an unhandled exception or std::terminate on Windows. The
  /// process then dies as it would have (a signal's conventional status).
  virtual Result<> EnterRaw(std::string restore_sequence) = 0;
  /// Replaces the sequence written when raw mode is left (a POSIX terminal
  /// ignores one over 256 bytes). Safe against a signal arriving meanwhile.
  virtual void SetRestoreSequence(std::string restore_sequence) = 0;
  /// Leaves raw mode (writing the restore sequence); does nothing when not in it.
  virtual void Restore() = 0;

  /// The window size in cells.
  virtual Result<TerminalSize> Size() = 0;
  /// Writes all of `bytes`.
  virtual Result<> Write(std::string_view bytes) = 0;
  /// Waits until input arrives, the window is resized, `Wake` is called or
  /// `timeout` passes (no time-out when empty). End of input is an error.
  virtual Result<TerminalInput> Read(std::optional<std::chrono::milliseconds> timeout) = 0;
  /// Makes the current or next `Read` return. Thread-safe.
  virtual void Wake() = 0;
};

/// The terminal on standard input and output.
Result<std::unique_ptr<Terminal>> OpenTerminal();

/// Raw mode for a scope: entered by `Enter`, left by the destructor.
class RawMode {
 public:
  static Result<RawMode> Enter(Terminal& terminal, std::string restore_sequence) {
    if (auto r = terminal.EnterRaw(std::move(restore_sequence)); !r) return Fail(r.error());
    return RawMode(&terminal);
  }
  RawMode(RawMode&& other) noexcept : terminal_(std::exchange(other.terminal_, nullptr)) {}
  RawMode& operator=(RawMode&&) = delete;
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode() {
    if (terminal_ != nullptr) terminal_->Restore();
  }

 private:
  explicit RawMode(Terminal* terminal) : terminal_(terminal) {}
  Terminal* terminal_;
};

}  // namespace dovrel::platform
