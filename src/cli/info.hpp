// The `version` and `config` commands.
#pragma once

#include "cli/commands.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

/// Prints the build values and the built-in service URL; loads nothing.
Result<> RunVersion();

/// Prints where the configuration comes from and its effective values: the
/// rows api_url, model, theme, mode, intro and rpc, or with `all` every
/// setting. A row whose project value is not trusted says so.
Result<> RunConfig(const RootFlags& flags, bool all);

}  // namespace dovrel::cli
