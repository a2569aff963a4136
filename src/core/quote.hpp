// Quoting for messages: the double-quoted, escaped form used wherever an
// error shows a value the user typed ("config: invalid model \"Bad\"").
#pragma once

#include <string>
#include <string_view>

namespace dovrel {

/// `text` in double quotes; backslash, quote, control characters and invalid
/// UTF-8 bytes are escaped (\n, \t, \x1b, \u0085 …), printable UTF-8 is kept.
std::string Quote(std::string_view text);

}  // namespace dovrel
