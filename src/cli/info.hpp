// The `version` and `config` commands.
#pragma once

#include "cli/commands.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

/// Prints the build values and the built-in service URL; loads nothing.
Result<> runVersion();

/// Prints where the configuration comes from and its effective values.
Result<> runConfig(const rootFlags& flags);

}  // namespace dovrel::cli
