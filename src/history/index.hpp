// The index of saved conversations: one line per file with what a listing
// shows (id, title, model, update time, number of messages) and the file's
// stamp (size, modification time, inode), newest first, in
// ~/.dovrel/sessions.index. Every save (this program's and any other
// instance's) renames a new file into the folder, which changes the
// folder's own modification time: while that is what the index recorded,
// the index is the listing, without a look at any file. Otherwise the
// folder's names and stamps are read and only files whose stamp changed
// are decoded. The index sits beside the folder rather than in it: writing
// it must not change the folder's stamp. A missing, foreign or damaged
// index is simply rebuilt. Internal to history.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history.hpp"
#include "platform/regular_file.hpp"

namespace dovrel::history {

struct IndexEntry {
  platform::FileStamp stamp;
  Summary conversation;
};

struct Index {
  /// The folder's modification time when it was last read whole; 0 when
  /// that was too recent to tell a later change in the same clock tick.
  std::int64_t folder_ns = 0;
  std::vector<IndexEntry> entries;     // newest first
  std::vector<std::string> too_large;  // names of files over kMaxFileBytes
};

std::string EncodeIndex(const Index& index);
/// nullopt for anything that is not an index of this version.
std::optional<Index> DecodeIndex(std::string_view text);
/// Only the newest entry and the folder stamp, without reading the rest.
std::optional<Index> DecodeIndexHead(std::string_view text);

/// The index file for the conversation folder `folder`.
std::string IndexPath(const std::string& folder);

/// The index of `folder`, brought up to date with its files and written
/// back when anything changed. A missing folder gives an empty index.
Result<Index> Refresh(const std::string& folder);

}  // namespace dovrel::history
