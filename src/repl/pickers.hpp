// Helpers of the menus and pickers that need no chat model.
#pragma once

#include <cstdint>
#include <string>

namespace dovrel::repl {

/// A context window in tokens, short: "128k" below a million (thousands
/// rounded down), else millions to one decimal rounded down ("1M", "1.5M").
std::string CtxLabel(std::int64_t tokens);

}  // namespace dovrel::repl
