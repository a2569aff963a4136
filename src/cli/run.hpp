// The two things the root command does when no sub-command is named.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/env.hpp"
#include "core/context.hpp"
#include "core/error.hpp"
#include "history/history.hpp"

namespace dovrel::cli {

/// No words: the start-up checks, the welcome card, sign-in when needed and
/// the chat screen, on `resume` when given. `no_intro` skips the start-up
/// animation.
Result<> RunHomeFlow(const Context& ctx, bool no_intro, const Env& e, std::optional<history::Session> resume);

/// The root command's help text, for flows that fall back to it.
std::string RootHelp();

}  // namespace dovrel::cli
