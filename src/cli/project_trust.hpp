// A project file that points the service elsewhere (api_url) or trusts other
// certificates (network.ca_file) takes effect only in a folder the user
// trusted: a command that talks to the service asks once on a terminal and
// remembers the answer, and refuses without one.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/env.hpp"
#include "config/config.hpp"
#include "core/context.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

/// The run environment of a command that talks to the service. Held project
/// settings (see `Env::held`) are applied when --trust-project is given or
/// the user answers yes; a no keeps the user's values. Without a terminal to
/// ask on, an unanswered folder is refused (`UntrustedProjectError`) when a
/// held setting redirects requests; otherwise that text is a warning on
/// standard error and the run goes on with the user's values.
Result<Env> LoadServiceEnv(const Context& ctx, const RootFlags& flags);

/// "<file> sets <key>, which takes effect only in a trusted folder: run
/// dovrel here in a terminal to answer, pass --trust-project, or set
/// DOVREL_API_URL" (the last only for api_url).
std::string UntrustedProjectError(const std::string& project_file, const std::vector<config::Held>& held);

/// "This project sets api_url = "…". Use it for this folder? [y/N] "
std::string TrustQuestion(const std::vector<config::Held>& held);

/// True for an answer that means yes ("y", "yes", any case, spaces around).
bool IsYes(std::string_view answer);

}  // namespace dovrel::cli
