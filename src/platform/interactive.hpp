// Whether a person is watching standard output.
#pragma once

namespace dovrel::platform {

/// True when standard output is a terminal (see `IsTerminal`), or on Windows
/// also a Cygwin/MSYS pseudo-terminal: mintty and friends hand the program a
/// named pipe called like "\msys-…-pty0-to-master" instead of a console.
bool StdoutIsInteractive();

}  // namespace dovrel::platform
