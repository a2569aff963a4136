// The two things the root command does when no sub-command is named.
#pragma once

#include <string>
#include <vector>

#include "cli/env.hpp"
#include "core/context.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

/// No words: the start-up checks, the welcome card, sign-in when needed and
/// the chat screen. `no_intro` skips the start-up animation.
Result<> RunHomeFlow(const Context& ctx, bool no_intro, const Env& e);

/// The root command's help text, for flows that fall back to it.
std::string RootHelp();

}  // namespace dovrel::cli
