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
#include "history/history.hpp"
#include "intro/boot.hpp"

namespace dovrel::cli {

/// Runs the home flow, the chat screen on `resume` when given. Ends quietly (no error) when the intro is aborted;
/// errors: the service cannot be reached, not signed in while the output is
/// not a terminal, the account or the sign-in failed.
Result<> RunHome(const Context& ctx, bool no_intro, const Env& e, std::optional<history::Session> resume);

/// The start model: `wanted` when the catalogue has it usable, else the
/// first usable alias, else `wanted` unchanged.
std::string PickModel(std::string_view wanted, const std::vector<api::Model>& catalogue);

/// The boot values cut (ending in "…") so that every step line of the static
/// summary fits within `width` − 1 columns; unchanged when the width is unknown.
std::vector<intro::Result> FitBootValues(std::vector<intro::Result> results, const std::vector<intro::Step>& steps,
                                         std::optional<int> width);

/// `text` with each paragraph (split at blank lines) centred within the
/// terminal's width − 1, or given a two-column margin when the width is
/// unknown or the paragraph does not fit; then its lines are cut to the
/// width − 1, so none wraps or fills the last column.
std::string Centered(std::string_view text);
/// As above with the terminal width given (nullopt: not a terminal).
std::string Centered(std::string_view text, std::optional<int> width);

}  // namespace dovrel::cli
