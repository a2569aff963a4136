// Small text helpers for what the command line shows from the service.
#pragma once

#include <string>
#include <string_view>

namespace dovrel::cli {

/// Text from outside (handles, plan and model names) made safe for one
/// terminal line: control characters become visible pictures.
std::string OneLine(std::string_view text);

}  // namespace dovrel::cli
