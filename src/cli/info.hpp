// The `version` and `config` commands.
#pragma once

#include "cli/commands.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

/// Prints the build values and the built-in service URL; loads nothing.
Result<> RunVersion();

/// Prints where the configuration comes from and its effective values.
Result<> RunConfig(const RootFlags& flags);

}  // namespace dovrel::cli
