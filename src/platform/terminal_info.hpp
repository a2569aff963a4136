// What the program needs to know about the terminal it prints to: whether a
// stream is a terminal, how wide it is, the environment variables colour
// detection reads, and switching the Windows console into escape-sequence
// mode. POSIX terminals understand escape sequences natively, so there the
// last one changes nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace dovrel::platform {

/// True when file descriptor `fd` (0, 1, 2 or any other open descriptor) is
/// a terminal. On Windows only a console counts (the NUL device does not).
bool IsTerminal(int fd);

/// Columns of the terminal attached to standard output; nullopt when stdout
/// is not a terminal or the terminal does not report a size.
std::optional<int> TerminalWidth();
/// Rows of the same, likewise.
std::optional<int> TerminalHeight();

/// The value of environment variable `name`; nullopt when unset, an empty
/// text when set to nothing. On Windows the value is converted to UTF-8.
std::optional<std::string> GetEnv(std::string_view name);

/// What switching on escape-sequence processing for standard output did.
struct VirtualTerminal {
  /// True when standard output is a console whose escape processing had to
  /// be switched on (Windows). Such a console renders 24-bit colour although
  /// it sets no $TERM or $COLORTERM.
  bool native_console = false;
  /// Puts the previous console mode back; empty when nothing was changed.
  std::function<void()> restore;
};

/// Switches on virtual-terminal processing for standard output. POSIX: always
/// succeeds and changes nothing. Windows: fails when stdout is not a console
/// or the console does not support the mode (before Windows 10); either way
/// the C runtime's stdout and stderr are switched to binary mode first (no
/// "\n" becomes "\r\n"), and on a console the output code page becomes UTF-8
/// until `restore`.
Result<VirtualTerminal> EnableVirtualTerminal();

}  // namespace dovrel::platform
