// Quoting for messages: the double-quoted, escaped form used wherever an
// error shows a value the user typed ("config: invalid model \"Bad\"").
#pragma once

#include <string>
#include <string_view>

namespace dovrel {

/// `text` in double quotes; backslash, quote, control characters and invalid
/// UTF-8 bytes are escaped (\n, \t, \x1b, \u0085 …), printable UTF-8 is kept.
std::string Quote(std::string_view text);

/// `Quote` for messages that echo a value: past `limit` characters the text
/// is cut and ends in "…" inside the quotes, so a runaway value (a 10 MB
/// setting) cannot flood the screen.
std::string QuoteShort(std::string_view text, size_t limit = 80);

}  // namespace dovrel
