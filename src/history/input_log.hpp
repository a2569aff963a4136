// The inputs of the chat screen kept across runs, as shells keep their
// history: ~/.dovrel/input_history.jsonl, one JSON string per line (so an
// entry of several lines stays one entry), oldest first, at most
// kInputLogEntries of them, rewritten whole (0600) at every addition. Each
// addition reads the file again first, so two running instances keep each
// other's entries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace dovrel::history {

/// The most entries the file keeps; older ones fall off its start.
inline constexpr std::size_t kInputLogEntries = 1000;
/// An entry longer than this (in bytes) is not kept in the file.
inline constexpr std::size_t kInputLogEntryBytes = 64 * 1024;

/// The file's path in the user configuration folder `user_dir`.
std::string InputLogPath(std::string_view user_dir);

/// The entries of `file_text`, oldest first; lines that are no JSON string are skipped.
std::vector<std::string> ParseInputLog(std::string_view file_text);

/// `entries` as the file holds them: the newest kInputLogEntries, one per line.
std::string FormatInputLog(const std::vector<std::string>& entries);

/// `entries` with `entry` added at the end, unless it is kept out: empty,
/// starting with a blank (as shells ignore such lines), over
/// kInputLogEntryBytes, or the same as the newest entry. Bounded to
/// kInputLogEntries.
std::vector<std::string> WithEntry(std::vector<std::string> entries, std::string_view entry);

/// The entries of the file at `path`; a missing file has none.
Result<std::vector<std::string>> ReadInputLog(const std::string& path);

/// Adds `entry` (as `WithEntry` says) to the file at `path`, creating its
/// folder (0700) when missing; nothing is written when the entry is kept out.
Result<> AppendInputLog(const std::string& path, std::string_view entry);

}  // namespace dovrel::history
