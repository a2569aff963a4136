// How much of one answer the program keeps. A model writes a few hundred
// kilobytes at the very most (128k tokens is about half a megabyte), so 4 MiB
// is never reached in practice; a service that streams without end would
// otherwise grow the answer, its rendering and its saved copy until memory
// runs out. Past the limit the rest of the stream is read and dropped.
#pragma once

#include <cstddef>
#include <string_view>

namespace dovrel::client {

inline constexpr std::size_t kMaxAnswerBytes = std::size_t{4} << 20;

/// The part of `piece` that still fits when `kept` bytes of the answer are
/// kept already: all of it, or a prefix cut at a UTF-8 character boundary.
std::string_view FitAnswer(std::size_t kept, std::string_view piece);

}  // namespace dovrel::client
