// The JSON form of a saved conversation. Internal to history.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "history/history.hpp"

namespace dovrel::history {

/// One line, members in file order, strings as UTF-8 (bytes that are not
/// UTF-8 become U+FFFD rather than failing the save).
Result<std::string> Encode(const Session& s);

/// The session in `text`; nullopt when it is not a well-formed session.
/// Missing members read as empty, like every record the program reads.
std::optional<Session> Decode(std::string_view text);

}  // namespace dovrel::history
