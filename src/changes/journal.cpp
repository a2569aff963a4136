/*
 * Saves what each apply replaces as JSON on disk, then writes the files, so the newest apply can
 * be taken back. ApplyPlan stores the record before it touches the first file. UndoLast takes the
 * last entry, compares the disk with the recorded after states, and only then puts the before
 * states back. Both write through Put, which checks the path against the root again each time. The
 * journal is read whole and rewritten whole, newest entry last.
 */
#include "changes/journal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/files.hpp"

namespace dovrel::changes {
namespace fs = std::filesystem;
using nlohmann::json;
namespace {

// Viewing the bytes as char8_t makes std::filesystem read them as UTF-8; plain char would be taken
// in the system's own encoding on Windows.
fs::path AsPath(std::string_view text) {
  return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// An absent file becomes JSON null, which stays distinct from an empty file: that one is an object
// whose "bytes" is "".
json StateJson(const std::optional<FileState>& state) {
  if (!state) return nullptr;
  return {{"bytes", state->bytes}, {"mode", state->mode}};
}

// A missing key or a wrong type throws a json exception here, which ReadJournal turns into its
// error.
std::optional<FileState> StateOf(const json& j) {
  if (j.is_null()) return std::nullopt;
  return FileState{j.at("bytes").get<std::string>(), j.at("mode").get<unsigned>()};
}

// Both sides count: a file changed from 100 to 120 bytes adds 220. Paths and the JSON around them
// are not counted.
size_t BytesOf(const JournalEntry& entry) {
  size_t bytes = 0;
  for (const JournalFile& file : entry.files) {
    bytes += file.before ? file.before->bytes.size() : 0;
    bytes += file.after ? file.after->bytes.size() : 0;
  }
  return bytes;
}

void Trim(std::vector<JournalEntry>& entries) {
  size_t total = 0;
  for (const JournalEntry& entry : entries) total += BytesOf(entry);
  // Entries go from the front until both bounds hold. 21 small entries lose one, while a single
  // entry above the byte limit stays, because the loop needs more than one.
  while (entries.size() > 1 && (entries.size() > kMaxJournalEntries || total > kMaxJournalBytes)) {
    total -= BytesOf(entries.front());
    entries.erase(entries.begin());
  }
}

/// The current state of a journalled file, or absent when nothing is there.
Result<std::optional<FileState>> Current(const std::string& root, const std::string& path) {
  auto file = ResolveInside(root, path);
  if (!file) return Fail(file.error());
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(AsPath(*file), ec);
  if (!fs::exists(status)) return std::nullopt;
  auto bytes = platform::ReadFile(*file);
  if (!bytes) return Fail(bytes.error());
  // The mask keeps the same bits that ReadChangeable stores, so a mode read here can be compared
  // with a recorded one.
  return FileState{std::move(*bytes), static_cast<unsigned>(status.permissions()) & 07777U};
}

/// Puts `state` at `path` under `root`: written whole with its mode, or
/// removed when absent.
Result<> Put(std::string_view root, const std::string& path, const std::optional<FileState>& state) {
  auto file = ResolveInside(root, path);
  if (!file) return Fail(Error::Wrap(path, file.error()));
  if (!state) {
    std::error_code ec;
    // remove() also returns false when nothing was there, so only a set error code is a failure.
    // Taking away a file that is already gone succeeds.
    if (!fs::remove(AsPath(*file), ec) && ec) return Fail(fmt::format("remove {}: {}", path, ec.message()));
    return {};
  }
  if (auto made = platform::MakeDirs(platform::ParentDir(*file), 0755); !made) return made;
  return platform::WriteFileAtomic(*file, state->bytes, state->mode);
}

/// The folders below `root` that the plan's new files need and that do not
/// exist yet, outermost first, "/"-separated and relative to `root`.
std::vector<std::string> MissingDirs(std::string_view root, const std::vector<PlannedFile>& plan) {
  std::vector<std::string> missing;
  for (const PlannedFile& file : plan) {
    // Only files the plan creates can need new folders.
    if (file.before || !file.after) continue;
    std::string dir;
    for (const fs::path& part : AsPath(file.path).parent_path()) {
      const std::u8string name = part.u8string();
      // The path grows part by part: "a/b/c.txt" tests "a", then "a/b". Two new files in one
      // folder list it once, through the find below.
      dir += (dir.empty() ? "" : "/") + std::string(name.begin(), name.end());
      std::error_code ec;
      if (fs::exists(AsPath(root) / AsPath(dir), ec)) continue;
      if (std::find(missing.begin(), missing.end(), dir) == missing.end()) missing.push_back(dir);
    }
  }
  return missing;
}

/// Removes the folders an apply made, innermost first, as far as they are
/// empty again: one that holds anything else stays.
void RemoveEmptyDirs(std::string_view root, const std::vector<std::string>& dirs) {
  // The reverse order matters: with "a" and "a/b" recorded, "a" can be empty only once "a/b" has
  // gone.
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
    std::error_code ec;
    fs::remove(AsPath(root) / AsPath(*it), ec);
  }
}

}  // namespace

std::string JournalPath(std::string_view user_dir, std::string_view name) {
  return platform::JoinPath(platform::JoinPath(user_dir, "undo"), std::string(name) + ".json");
}

Result<std::vector<JournalEntry>> ReadJournal(const std::string& path) {
  auto text = platform::ReadFile(path);
  if (!text) {
    if (text.error().Is(platform::ErrNotExist)) return std::vector<JournalEntry>{};
    return Fail(Error::Wrap("read undo journal", text.error()));
  }
  try {
    std::vector<JournalEntry> entries;
    const json document = json::parse(*text);
    for (const json& e : document.at("entries")) {
      // "dirs" may be missing and then reads as no folders; the other keys are required.
      JournalEntry entry{e.at("root").get<std::string>(), {}, e.value("dirs", std::vector<std::string>{})};
      for (const json& f : e.at("files")) {
        entry.files.push_back({f.at("path").get<std::string>(), StateOf(f.at("before")), StateOf(f.at("after"))});
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  } catch (const json::exception& err) {
    return Fail(fmt::format("read undo journal: {}: {}", path, err.what()));
  }
}

Result<> WriteJournal(const std::string& path, std::vector<JournalEntry> entries) {
  Trim(entries);
  json list = json::array();
  for (const JournalEntry& entry : entries) {
    json files = json::array();
    for (const JournalFile& file : entry.files) {
      files.push_back({{"path", file.path}, {"before", StateJson(file.before)}, {"after", StateJson(file.after)}});
    }
    list.push_back({{"root", entry.root}, {"files", std::move(files)}, {"dirs", entry.made_dirs}});
  }
  if (auto made = platform::MakeDirs(platform::ParentDir(path), 0700); !made) return made;
  // The saved bytes are stored as JSON strings, and dump() throws on a string that is not valid
  // UTF-8, so they must be UTF-8 text.
  return platform::WriteFileAtomic(path, json{{"version", 1}, {"entries", std::move(list)}}.dump(), 0600);
}

Result<> ApplyPlan(std::string_view root, const std::vector<PlannedFile>& plan, const std::string& journal) {
  auto entries = ReadJournal(journal);
  if (!entries) return Fail(entries.error());
  // Copied before the new entry is added, as a failed apply writes this list back, including any
  // old entry that the trim dropped.
  const std::vector<JournalEntry> kept = *entries;
  // MissingDirs has to look before the first Put, which makes the folders; afterwards they would
  // seem to have been there already.
  JournalEntry entry{std::string(root), {}, MissingDirs(root, plan)};
  for (const PlannedFile& file : plan) entry.files.push_back({file.path, file.before, file.after});
  entries->push_back(entry);
  // The old bytes reach the disk before any file is overwritten. If this write fails, the project
  // is still untouched.
  if (auto written = WriteJournal(journal, std::move(*entries)); !written) {
    return Fail(Error::Wrap("write undo journal", written.error()));
  }
  for (size_t i = 0; i < plan.size(); ++i) {
    auto put = Put(root, plan[i].path, plan[i].after);
    if (put) continue;
    // Back to where it started: what was written goes back, the record goes.
    for (size_t k = 0; k < i; ++k) (void)Put(root, plan[k].path, plan[k].before);
    // This follows the restores, since a folder that still holds a new file cannot be removed.
    RemoveEmptyDirs(root, entry.made_dirs);
    (void)WriteJournal(journal, kept);
    // The caller gets the error of the write that failed; the results of the clean-up are dropped.
    return Fail(put.error());
  }
  return {};
}

Result<Undone> UndoLast(const std::string& journal) {
  auto entries = ReadJournal(journal);
  if (!entries) return Fail(entries.error());
  if (entries->empty()) return Fail("nothing to undo");
  const JournalEntry entry = entries->back();
  std::vector<std::string> changed;
  // All files are checked before the first is written, so a refusal leaves every one of them as it
  // is.
  for (const JournalFile& file : entry.files) {
    auto now = Current(entry.root, file.path);
    // Bytes and mode must both match, so a changed permission bit alone blocks the undo, and so
    // does a file that cannot be read. For a file the apply deleted, absent on both sides is a
    // match.
    if (!now || *now != file.after) changed.push_back(file.path);
  }
  if (!changed.empty()) {
    std::string names;
    for (const std::string& path : changed) names += (names.empty() ? "" : ", ") + path;
    return Fail(fmt::format("changed since the apply: {} (nothing reverted)", names));
  }
  Undone undone{entry.root, {}};
  for (const JournalFile& file : entry.files) {
    if (auto put = Put(entry.root, file.path, file.before); !put) return Fail(put.error());
    undone.paths.push_back(file.path);
  }
  RemoveEmptyDirs(entry.root, entry.made_dirs);
  // The entry is dropped only after every Put has worked; a failure above returns with the record
  // still on disk.
  entries->pop_back();
  if (auto written = WriteJournal(journal, std::move(*entries)); !written) {
    return Fail(Error::Wrap("write undo journal", written.error()));
  }
  return undone;
}

}  // namespace dovrel::changes
