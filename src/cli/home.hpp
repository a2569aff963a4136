// The home flow: `dovrel` without a task. Boot checks (animated or quiet),
// the boot summary and the welcome card in the scroll-back, sign-in when
// none is stored, then the chat screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "cli/env.hpp"
#include "core/context.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

/// Runs the home flow. Ends quietly (no error) when the intro is aborted;
/// errors: the service cannot be reached, not signed in while the output is
/// not a terminal, the account or the sign-in failed.
Result<> RunHome(const Context& ctx, bool NoIntro, const Env& e);

/// The start model: `wanted` when the catalogue has it usable, else the
/// first usable alias, else `wanted` unchanged.
std::string PickModel(std::string_view wanted, const std::vector<api::Model>& catalogue);

/// `text` with each paragraph (split at blank lines) centred within the
/// terminal's width − 1, or given a two-column margin when the width is
/// unknown or the paragraph does not fit.
std::string centered(std::string_view text);
/// As above with the terminal width given (nullopt: not a terminal).
std::string centered(std::string_view text, std::optional<int> width);

}  // namespace dovrel::cli
