// Cygwin and MSYS terminals (mintty and friends) hand a program named pipes
// instead of a console; both standard output and standard input checks need
// to see them as the terminal they are.
#pragma once

#include <windows.h>

namespace dovrel::platform::windows {

/// True when `h` is the pipe end of a Cygwin/MSYS pseudo-terminal.
bool IsCygwinPty(HANDLE h);

}  // namespace dovrel::platform::windows
