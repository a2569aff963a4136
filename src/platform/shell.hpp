// Running a command line the user agreed to, with the user's own shell, in
// a process group (a job object on Windows) of its own, so stopping it stops
// everything it started.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/context.hpp"
#include "core/error.hpp"

namespace dovrel::platform {

struct ShellExit {
  int code = 0;          // the exit status; 128 + N for a signal N on POSIX
  bool stopped = false;  // ended because the context ended
};

/// Runs `command` in `cwd` with $SHELL -c (/bin/sh -c without one;
/// PowerShell, else cmd /c, on Windows), standard input from the null
/// device, standard output and error together given to `output` as they
/// come. When `ctx` ends the whole group is stopped (terminated, killed
/// after a grace second). Errors: "start <shell>: <cause>".
Result<ShellExit> RunShell(const Context& ctx, std::string_view command, const std::string& cwd,
                           const std::function<void(std::string_view)>& output);

}  // namespace dovrel::platform
