// The two things the root command does when no sub-command is named.
#pragma once

#include <string>
#include <vector>

#include "cli/env.hpp"
#include "core/context.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

/// Words after the program name: answers the task (the words joined with
/// single spaces) once on standard output and returns.
Result<> RunOneShot(const Context& ctx, const std::vector<std::string>& words, const Env& e);

/// No words: the start-up checks, the welcome card, sign-in when needed and
/// the chat screen. `NoIntro` skips the start-up animation.
Result<> RunHomeFlow(const Context& ctx, bool NoIntro, const Env& e);

/// The root command's help text, for flows that fall back to it.
std::string RootHelp();

}  // namespace dovrel::cli
