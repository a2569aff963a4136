/*
 * Asks the system afresh on each call and keeps no state; a failed size request or a reported size
 * of zero becomes nullopt.
 */
#include "platform/terminal_info.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace dovrel::platform {

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::optional<int> TerminalWidth() {
  winsize ws{};
  // The request can succeed with zero columns when nobody has set the terminal's size, so 0 counts
  // as unknown rather than as a width.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return std::nullopt;
  return static_cast<int>(ws.ws_col);
}

std::optional<int> TerminalHeight() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0) return std::nullopt;
  return static_cast<int>(ws.ws_row);
}

std::optional<std::string> GetEnv(std::string_view name) {
  const std::string key(name);  // getenv needs a terminated name
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

Result<VirtualTerminal> EnableVirtualTerminal() { return VirtualTerminal{}; }

}  // namespace dovrel::platform
