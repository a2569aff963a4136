/*
 * Joins the terminal check on descriptor 1 with the pipe-name check for Cygwin and MSYS.
 */
#include "platform/interactive.hpp"

#include <windows.h>

#include "platform/terminal_info.hpp"
#include "platform/windows/cygwin_pty.hpp"

namespace dovrel::platform {

bool StdoutIsInteractive() { return IsTerminal(1) || windows::IsCygwinPty(::GetStdHandle(STD_OUTPUT_HANDLE)); }

}  // namespace dovrel::platform
