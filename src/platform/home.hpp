// Where the user's home folder is; settings and conversations live below it.
#pragma once

#include <string>

#include "core/error.hpp"

namespace dovrel::platform {

/// The current user's home folder. POSIX: $HOME when non-empty, else the
/// account database entry. Windows: %USERPROFILE% when non-empty, else the
/// shell's profile folder. Fails only when none of these is available.
Result<std::string> HomeDir();

}  // namespace dovrel::platform
