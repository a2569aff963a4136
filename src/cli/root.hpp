// The command line: entry, root command and exit codes.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "core/context.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

/// The process entry: a run context cancelled by Ctrl+C (which then no
/// longer kills the process), `Execute`, and the exit code it returns.
int Main(int argc, char** argv);

/// Runs `body` under a run context that an interrupt (Ctrl+C) cancels; while
/// it runs the interrupt no longer kills the process. Returns body's result.
int WithInterrupt(const std::function<int(const Context&)>& body);

/// Prepares the console, runs the command line `args` (without the program
/// name) under `ctx` and returns the exit code: 0 on success, 130 when the
/// run was cancelled (nothing printed), 1 otherwise, after printing the
/// error line on standard error.
int Execute(const Context& ctx, const std::vector<std::string>& args);
/// `Execute` with the command tree `root` (from `NewRoot`, used once).
int Execute(Tree& root, const Context& ctx, const std::vector<std::string>& args);

/// The exit code of a run's outcome; for code 1 writes "\n  ✗ <message>\n\n"
/// to `err`, styled with the built-in "dovrel" theme's Error colour whatever
/// the configuration says.
int Finish(const Result<>& outcome, std::FILE* err);

/// The command tree: the root command and every sub-command.
std::unique_ptr<Tree> NewRoot();

}  // namespace dovrel::cli
