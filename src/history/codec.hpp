// The JSON form of a saved conversation. Internal to history.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "history/history.hpp"

namespace dovrel::history {

/// One line, members in file order, strings as UTF-8 (bytes that are not
/// UTF-8 become U+FFFD rather than failing the save). Written message by
/// message: no JSON document of a long conversation is built.
std::string Encode(const Session& s);

/// The session in `text`; nullopt when it is not a well-formed session.
/// Missing members read as empty, like every record the program reads; of a
/// member given twice the last counts. Parsed in place over `text`, which
/// it takes: nothing but the file's text and the session is ever held.
std::optional<Session> Decode(std::string text);

}  // namespace dovrel::history
