// Running a helper program with text on its standard input: a clipboard
// tool, the user's notification command. Never through a shell, so nothing
// in the text or the arguments is interpreted; the program writes nowhere
// (its output would tear the screen).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace dovrel::platform {

/// `name` found on $PATH (%PATH% with the usual extensions on Windows), or
/// as it is when it holds a folder separator. The current folder is never
/// searched: a program lying in the project folder is not ours.
std::optional<std::string> FindProgram(std::string_view name);

/// Starts `program` (a path, from FindProgram) with `argv` (argv[0] is the
/// name shown in errors), writes `input` to its standard input, closes it
/// and waits until it ends, at most `limit`; a program still running then
/// is killed. Error: it could not start, it did not read or finish in time
/// ("<name>: did not finish"), or it failed ("<name>: exit status 3").
Result<> RunWithInput(const std::string& program, const std::vector<std::string>& argv, std::string_view input,
                      std::chrono::milliseconds limit);

}  // namespace dovrel::platform
