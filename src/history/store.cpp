/*
 * Keeps each conversation as one file in the sessions folder, named by its id, and lists, loads
 * and looks them up. Save claims an id, writes the file and then marks the id as saved. Summaries
 * answers from the refreshed index, and List and Newest take ids from it and read the full files
 * through Load. Save and Load both check the form of an id before a path is built from it.
 */
#include <fmt/format.h>

#include <algorithm>

#include "config/config.hpp"
#include "core/quote.hpp"
#include "history/codec.hpp"
#include "history/history.hpp"
#include "history/ids.hpp"
#include "history/index.hpp"
#include "history/local_time.hpp"
#include "platform/files.hpp"
#include "platform/regular_file.hpp"

namespace dovrel::history {

namespace {
constexpr unsigned kFolderMode = 0700;
constexpr unsigned kFileMode = 0600;
constexpr std::size_t kShownMatches = 3;

Error NoSuch(std::string_view id) { return Error(fmt::format("no saved conversation {}", QuoteShort(id))); }

}  // namespace

Result<std::string> Dir() {
  auto user = config::UserDir();
  if (!user) return Fail(user.error());
  return platform::JoinPath(*user, "sessions");
}

bool IsPlainID(std::string_view id) { return ParseID(id).has_value(); }

Result<> Save(Session& s) {
  // A conversation without messages counts as saved, though no file is made and `s` stays as it
  // was.
  if (s.messages.empty()) return {};
  // Only an id of the plain form is ever a file name: it cannot leave the folder.
  if (!IsPlainID(s.id)) return Fail(fmt::format("invalid conversation id {}", QuoteShort(s.id)));
  auto folder = Dir();
  if (!folder) return Fail(folder.error());
  if (auto made = platform::MakeDirs(*folder, kFolderMode); !made) return made;
  // The caller's session is changed in place from here on: its time, title and id are what the
  // file holds, and they stay changed even when the write fails.
  s.updated = std::chrono::system_clock::now();
  // Only an empty title is filled in, so one given by the user survives later saves.
  if (s.title.empty()) s.title = Title(s.messages);
  // The path below must use the id ClaimID returns, not the one passed in.
  s.id = ClaimID(*folder, s.id);
  auto written = WriteSessionFile(SessionPath(*folder, s.id), s, kFileMode);
  if (!written) return written;
  MarkSaved(s.id);
  return {};
}

std::string TooLargeNote(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  // The shift by 20 turns bytes into whole MiB.
  return fmt::format("skipped {} conversation file{} over {} MiB: {}", names.size(), names.size() == 1 ? "" : "s",
                     kMaxFileBytes >> 20, list);
}

Result<Listing> Summaries() {
  auto folder = Dir();
  if (!folder) return Fail(folder.error());
  auto index = Refresh(*folder);
  if (!index) return Fail(index.error());
  Listing out{.conversations = {}, .too_large = std::move(index->too_large)};
  out.conversations.reserve(index->entries.size());
  for (IndexEntry& e : index->entries) out.conversations.push_back(std::move(e.conversation));
  return out;
}

Result<std::vector<Session>> List(int limit) {
  auto listed = Summaries();
  if (!listed) return Fail(listed.error());
  std::vector<Session> sessions;
  for (const Summary& c : listed->conversations) {
    // A limit of zero or less means no limit. Loaded sessions are counted, not listed ones, so a
    // file that fails to load does not use up a place.
    if (limit > 0 && sessions.size() >= static_cast<std::size_t>(limit)) break;
    // Gone or damaged since the index saw it: left out, as when listing.
    if (auto s = Load(c.id)) sessions.push_back(std::move(*s));
  }
  return sessions;
}

Result<Session> Load(std::string_view id) {
  // A malformed id gets the same answer as one that has no file.
  if (!IsPlainID(id)) return Fail(NoSuch(id));
  auto folder = Dir();
  if (!folder) return Fail(folder.error());
  const std::string path = SessionPath(*folder, std::string(id));
  auto text = platform::ReadRegularFile(path, kMaxFileBytes);
  if (!text && text.error().Is(platform::ErrNotExist)) return Fail(NoSuch(id));
  if (!text && text.error().Is(platform::ErrTooLarge)) {
    return Fail(fmt::format("conversation {} is larger than {} MiB", id, kMaxFileBytes >> 20));
  }
  if (!text) return Fail(text.error());
  auto s = Decode(std::move(*text));  // freed with the parse, before the session grows
  if (!s || s->id.empty()) return Fail(fmt::format("{} is not a saved conversation", path));
  // The file's name is the id: an "id" inside naming another file is ignored.
  s->id = std::string(id);
  return std::move(*s);
}

Result<std::optional<Session>> Newest() {
  auto folder = Dir();
  if (!folder) return Fail(folder.error());
  auto folder_stamp = platform::StatFile(*folder);
  // Without a folder nothing was ever saved, which is an empty success and not an error. Other
  // failures go on to Summaries, which reports its own.
  if (!folder_stamp && folder_stamp.error().Is(platform::ErrNotExist)) return std::optional<Session>{};
  if (folder_stamp) {
    // Unchanged since the index read it whole: its first entry is the newest.
    auto text = platform::ReadRegularFile(IndexPath(*folder), kMaxFileBytes);
    auto head = text ? DecodeIndexHead(*text) : std::nullopt;
    // A recorded time of 0 never counts as a match. When the times differ, or the first entry does
    // not load, the slower way through Summaries below decides.
    if (head && head->folder_ns != 0 && head->folder_ns == folder_stamp->modified_ns) {
      if (head->entries.empty()) return std::optional<Session>{};
      if (auto s = Load(head->entries.front().conversation.id)) return std::optional<Session>(std::move(*s));
    }
  }
  auto listed = Summaries();
  if (!listed) return Fail(listed.error());
  // The listing is taken to be newest first, so the first conversation that still loads is the
  // answer.
  for (const Summary& c : listed->conversations) {
    if (auto s = Load(c.id)) return std::optional<Session>(std::move(*s));
  }
  return std::optional<Session>{};
}

Result<std::string> FindID(const std::vector<Summary>& listed, std::string_view id_or_prefix) {
  // These views point into `listed`, so they hold only while it is unchanged.
  std::vector<std::string_view> matches;
  for (const Summary& c : listed) {
    // An exact id wins at once, even when earlier entries were already collected as prefix
    // matches.
    if (c.id == id_or_prefix) return c.id;
    // Every id starts with the empty string, so an empty prefix is ruled out and ends as not
    // found.
    if (!id_or_prefix.empty() && c.id.starts_with(id_or_prefix)) matches.push_back(c.id);
  }
  if (matches.empty()) return Fail(NoSuch(id_or_prefix));
  if (matches.size() == 1) return std::string(matches.front());
  // Ids have a fixed width with the year first, so text order is time order and the oldest are
  // shown. Five matches give three ids and an ellipsis.
  std::ranges::sort(matches);
  std::string shown;
  for (std::size_t i = 0; i < matches.size() && i < kShownMatches; ++i) {
    shown += fmt::format("{}{}", i == 0 ? "" : ", ", matches[i]);
  }
  if (matches.size() > kShownMatches) shown += ", …";
  return Fail(fmt::format("{} matches {} conversations: {}", QuoteShort(id_or_prefix), matches.size(), shown));
}

}  // namespace dovrel::history
