// Asking the terminal for its background colour, so answers can be drawn
// in colours that read on it. The question is an OSC 11 query followed by a
// device-attributes query that every terminal answers: once that second
// answer arrives the first either came or never will, so a terminal that
// ignores OSC 11 costs a round trip, not the whole time-out.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace dovrel::platform {

/// How long to wait for the terminal's answers at most. Terminals answer
/// within a few milliseconds, and the device-attributes answer ends the wait
/// then; the limit only holds for one that answers nothing, and leaves a
/// busy machine room so that no answer arrives late, as stray keys.
inline constexpr std::chrono::milliseconds kBackgroundQueryWait{200};

/// The background colour ("#RRGGBB") of the terminal on `input` and
/// `output`, nullopt when either is not a terminal or the terminal gives no
/// colour within `wait`. The input's mode is restored before returning.
/// Windows: always nullopt (the console has no such query).
std::optional<std::string> QueryBackgroundColor(int input, int output, std::chrono::milliseconds wait);

/// The colour in a terminal's OSC 11 answer ("ESC ] 11 ; rgb:RRRR/GGGG/BBBB"
/// ended by BEL or ESC \, with 1 to 4 hex digits per channel) anywhere in
/// `answer`, as "#RRGGBB"; nullopt when there is none.
std::optional<std::string> ParseBackgroundAnswer(std::string_view answer);

}  // namespace dovrel::platform
