// The JSON form of a saved conversation. Internal to history.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "history/history.hpp"
#include "platform/files.hpp"

namespace dovrel::history {

/// Writes `s` to `write` in pieces of about kEncodePiece bytes: one line,
/// members in file order, strings as UTF-8 (bytes that are not UTF-8 become
/// U+FFFD rather than failing the save). Neither a JSON document nor the
/// whole text of a long conversation is built. Stops at a piece's error.
Result<> Encode(const Session& s, const platform::PieceWriter& write);

/// Encode into the file `path`, written whole (a temporary file, then a
/// rename) with permissions `mode`.
Result<> WriteSessionFile(const std::string& path, const Session& s, unsigned mode);

/// The size past which Encode hands what it wrote on (a piece is larger
/// only by the message that passed it).
inline constexpr std::size_t kEncodePiece = std::size_t{64} << 10;

/// The session in `text`; nullopt when it is not a well-formed session.
/// Missing members read as empty, like every record the program reads; of a
/// member given twice the last counts. Parsed in place over `text`, which
/// it takes: nothing but the file's text and the session is ever held.
std::optional<Session> Decode(std::string text);

}  // namespace dovrel::history
