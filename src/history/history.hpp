// Saved conversations: one JSON file per conversation in ~/.dovrel/sessions,
// named after the conversation's id, rewritten whole after every answered
// turn so it can be resumed later. Nothing here ever deletes a file.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "api/message.hpp"
#include "core/error.hpp"

namespace dovrel::history {

using Time = std::chrono::sys_time<std::chrono::nanoseconds>;

/// One saved conversation. JSON members, in this order: "id", "title",
/// "model", "cwd", "updated" (RFC 3339 in local time), "messages".
struct Session {
  std::string id;                      // YYYYMMDD-HHMMSS, local time of creation; the file's base name
  std::string title;                   // derived from the first user message
  std::string model;                   // model alias at the last save
  std::string cwd;                     // project folder at the last save
  Time updated{};                      // time of the last save
  std::vector<api::Message> messages;  // user and assistant turns, never the system prompt
};

/// The folder of saved conversations, or the error of locating the user
/// configuration folder.
Result<std::string> Dir();

/// A new conversation id for the current local time. Never repeats within
/// the process and skips ids whose file already exists.
std::string NewID();

/// The first user message, white space collapsed, cut to 60 characters with
/// "…"; "untitled" when there is no user message.
std::string Title(const std::vector<api::Message>& messages);

/// Writes `s` (nothing for a session without messages). Sets `Updated` to
/// now and an empty `Title` from the messages. If `s.ID` came from `NewID`
/// and another program wrote a conversation under that id first, the
/// session moves to the next free id and `s.ID` says so; later saves under
/// the old id follow it there.
Result<> Save(Session& s);

/// Saved conversations, newest first; at most `limit` of them when `limit`
/// is above 0. Unreadable or malformed files and sessions without an id are
/// skipped; a missing folder gives an empty list.
Result<std::vector<Session>> List(int limit);

/// Age in words: "just now", "%dm ago", "%dh ago" or "%dd ago".
std::string Ago(Time t);

}  // namespace dovrel::history
