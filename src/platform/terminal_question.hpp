// A yes-or-no question asked on the controlling terminal itself (/dev/tty,
// the console on Windows), so it works while standard input and output are
// pipes: `git diff | dovrel --apply fix this > log`.
#pragma once

#include <string_view>

#include "core/error.hpp"

namespace dovrel::platform {

/// True when there is a terminal to ask on.
bool HasQuestionTerminal();

/// Writes `question` to the terminal and reads one answered line: true for
/// "y", "yes" or an empty line (enter), false for anything else or end of
/// input. Error: "no terminal to ask on" when there is none.
Result<bool> AskOnTerminal(std::string_view question);

}  // namespace dovrel::platform
