// Standard input as the one-shot reads it: what it is connected to, a wait
// for it that gives up after a while, and reads that never block. A program
// started by another one may get a pipe that stays open and silent forever
// (ssh, CI runners, editors' task runners); it must be able to tell that
// apart from a pipe that is slow to start, without hanging.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "core/error.hpp"

namespace dovrel::platform {

/// What standard input is connected to.
enum class InputSource {
  Terminal,  // a console or terminal (also a Cygwin/MSYS pseudo-terminal)
  Device,    // another character device, such as /dev/null or NUL
  Pipe,      // a pipe or socket
  File,      // a regular file
  None,      // closed or not inspectable
};

InputSource StandardInputSource();

/// Waits up to `timeout` until reading standard input would not block: data
/// is there or the input has ended. True then; false when the time ran out.
/// Meaningful for a Pipe or a File (a file never makes the caller wait).
bool WaitStandardInput(std::chrono::milliseconds timeout);

/// After `WaitStandardInput` said true: reads what is there, at most `max`
/// bytes, without blocking. Empty at the end of the input. Error: "read
/// standard input: <cause>".
Result<std::string> ReadStandardInput(std::size_t max);

}  // namespace dovrel::platform
