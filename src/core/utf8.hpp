// The program's one UTF-8 decoder. Text that leaves the program (requests,
// messages) is checked with it, and readers of bytes that arrive in pieces
// (keys from the terminal) learn from it when a character is cut by the end
// of what came so far, so they hold those bytes for the next read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dovrel {

/// What the bytes at the start of a text hold.
struct Utf8Step {
  enum class Kind {
    kValid,     // one code point, `length` bytes, in `cp`
    kInvalid,   // a broken sequence of `length` bytes (at least 1)
    kNeedMore,  // a sequence cut by the end of the text after `length` bytes
  };
  Kind kind = Kind::kInvalid;
  std::size_t length = 1;
  char32_t cp = 0;
};

/// Decodes the sequence at the start of `s` (which must not be empty). A
/// lead byte announces 2, 3 or 4 bytes by its high bits; a broken sequence
/// is its lead and the continuation bytes that came before the first one
/// that is not (a stray continuation byte or a byte past 0xF7 alone), or the
/// whole announced length for an overlong form, a surrogate or a value past
/// U+10FFFF. Only well-formed UTF-8 (RFC 3629) is valid.
Utf8Step DecodeUtf8(std::string_view s);

/// Length of the valid UTF-8 sequence starting at `s[i]` (its code point in
/// `cp`), or 0 when the bytes there are not one: a stray continuation byte,
/// a cut sequence, an overlong form, a surrogate or a value past U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i, char32_t& cp);

/// True when every byte of `text` belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

/// Appends the UTF-8 form of `cp` (a code point up to U+10FFFF) to `out`.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace dovrel
