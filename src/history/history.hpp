// Saved conversations: one JSON file per conversation in ~/.dovrel/sessions,
// named after the conversation's id, rewritten whole after every answered
// turn so it can be resumed later. Nothing here ever deletes a file.
//
// The folder is anyone's to write into, so nothing read from it is trusted:
// a conversation's id is its file's name (never the "id" inside, which could
// name another file or a path outside), only regular files of at most
// kMaxFileBytes are read, and never with a wait. Listings come from a small
// index beside the folder (see index.hpp), so they cost the same with ten
// conversations or ten thousand; the files stay the truth.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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

/// What a listing shows of a conversation, without its messages.
struct Summary {
  std::string id;
  std::string title;
  std::string model;
  Time updated{};
  std::size_t messages = 0;  // how many
};

/// The saved conversations, newest first, and the files left out because
/// they are over kMaxFileBytes (their names, to be told about once).
struct Listing {
  std::vector<Summary> conversations;
  std::vector<std::string> too_large;
};

/// What a listing shows of `s`.
Summary Summarize(const Session& s);

/// Files larger than this are not read as conversations. A conversation of
/// ten thousand long turns stays well below it.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

/// The folder of saved conversations, or the error of locating the user
/// configuration folder.
Result<std::string> Dir();

/// True for the id form YYYYMMDD-HHMMSS, the only ids used as file names.
bool IsPlainID(std::string_view id);

/// A new conversation id for the current local time. Never repeats within
/// the process and skips ids whose file already exists.
std::string NewID();

/// The first user message, white space collapsed, cut to 60 characters with
/// "…"; "untitled" when there is no user message.
std::string Title(const std::vector<api::Message>& messages);

/// The words of `text` joined by single spaces, cut to 60 characters with
/// "…" (the rule of Title, for a title the user gives).
std::string ShortTitle(std::string_view text);

/// The title `s` carries when the user gave it (it is not what Title makes
/// of the messages), else empty: what a save keeps instead of deriving it.
std::string GivenTitle(const Session& s);

/// Writes `s` (nothing for a session without messages). Refuses an id that
/// is not a plain id. Sets `Updated` to
/// now and an empty `Title` from the messages. If `s.ID` came from `NewID`
/// and another program wrote a conversation under that id first, the
/// session moves to the next free id and `s.ID` says so; later saves under
/// the old id follow it there.
Result<> Save(Session& s);

/// Saved conversations, newest first; at most `limit` of them when `limit`
/// is above 0. Unreadable or malformed files, names that are not a plain id
/// and sessions without an id are skipped; a missing folder gives an empty
/// list.
Result<std::vector<Session>> List(int limit);

/// What to tell about the files of `names`, left out for their size.
std::string TooLargeNote(const std::vector<std::string>& names);

/// The summaries of every saved conversation, newest first, from the index
/// (brought up to date with the folder first).
Result<Listing> Summaries();

/// The conversation saved under `id`, its id being the file's name. Errors:
/// "no saved conversation %q" for an id that is not plain or has no file,
/// the read's error, "%s is not a saved conversation" for a malformed file.
Result<Session> Load(std::string_view id);

/// The newest saved conversation, read without looking at the others; none
/// when nothing is saved. Trusts the index while the folder is unchanged.
Result<std::optional<Session>> Newest();

/// The id in `listed` that `id_or_prefix` names: an exact id, else the one
/// id that starts with it. Errors: "no saved conversation %q", "%q matches
/// %d conversations: %s, …".
Result<std::string> FindID(const std::vector<Summary>& listed, std::string_view id_or_prefix);

/// `t` on the local clock to the minute: "2026-03-05 14:07".
std::string LocalStamp(Time t);

/// Age in words: "just now", "%dm ago", "%dh ago" or "%dd ago".
std::string Ago(Time t);
/// The words of Ago for a time `elapsed` ago (negative: "just now").
std::string AgoOf(std::chrono::seconds elapsed);

}  // namespace dovrel::history
