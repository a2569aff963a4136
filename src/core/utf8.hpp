// UTF-8 validity for text that leaves the program (requests, messages):
// what a JSON encoder or a terminal would reject is found here first.
#pragma once

#include <cstddef>
#include <string_view>

namespace dovrel {

/// Length of the valid UTF-8 sequence starting at `s[i]` (its code point in
/// `cp`), or 0 when the bytes there are not one: a stray continuation byte,
/// a cut sequence, an overlong form, a surrogate or a value past U+10FFFF.
size_t Utf8SequenceLength(std::string_view s, size_t i, char32_t& cp);

/// True when every byte of `text` belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

}  // namespace dovrel
