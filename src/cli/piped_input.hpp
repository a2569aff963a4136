// Text piped or redirected into the one-shot (`git diff | dovrel review`).
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "core/context.hpp"
#include "core/error.hpp"

namespace dovrel::cli {

/// How long standard input may stay silent before the one-shot goes on
/// without it. Long enough for a producer such as `git diff` to start, short
/// enough that a pipe nobody writes to (ssh, CI runners, task runners) costs
/// only a short pause.
inline constexpr std::chrono::milliseconds kInputGrace{2000};

/// The text on standard input when it is a pipe or a regular file, read to
/// its end; nullopt when it is a terminal, a device such as /dev/null, empty
/// or only blanks, or when no byte arrived within `grace` (then a line on
/// `notice` says the input was skipped). Once data flows it is read to its
/// end, however slowly it comes. Errors: "standard input: larger than 200
/// KB", "standard input: binary, not UTF-8 text" (nothing more is read past
/// the limit), a read error, or the cancellation of `ctx`.
Result<std::optional<std::string>> ReadPipedInput(const Context& ctx, std::chrono::milliseconds grace,
                                                  std::FILE* notice);

}  // namespace dovrel::cli
