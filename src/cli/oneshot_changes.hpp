// The one-shot's changes: `--apply` applies what the answer proposes once it
// has ended (previewed on standard error, asked on the terminal in mode
// "ask"), and `--undo` reverts the last such apply from its own journal.
#pragma once

#include <string_view>

#include "cli/commands.hpp"
#include "cli/env.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

/// Refuses, before anything is sent, an apply that could not be asked for:
/// mode "ask" without `--yes` and without a terminal.
Result<> CheckCanApply(const OneShotFlags& flags, const Env& e);

/// Previews, confirms and applies the changes of `answer` in the working
/// folder. Errors when nothing was applied ("no change to apply in the last
/// answer", a refusal naming the file, "nothing applied").
Result<> ApplyAnswer(std::string_view answer, const OneShotFlags& flags, const Env& e);

/// `dovrel --undo`: reverts the one-shot's last apply.
Result<> RunUndo(const Env& e);

}  // namespace dovrel::cli
