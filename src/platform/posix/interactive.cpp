/*
 * Tells whether standard output, descriptor 1, is a terminal.
 */
#include "platform/interactive.hpp"

#include "platform/terminal_info.hpp"

namespace dovrel::platform {

bool StdoutIsInteractive() { return IsTerminal(1); }

}  // namespace dovrel::platform
