// errno values as error values, shared by the POSIX platform files.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"

namespace dovrel::platform::posix {

/// "<op> <path>: <lower-case system message>" ("<op>: …" without a path);
/// ENOENT wraps ErrNotExist.
Error SysError(std::string_view op, std::string_view path, int err);

}  // namespace dovrel::platform::posix
