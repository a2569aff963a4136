// The undo journal: what every apply replaced, kept on disk so "/undo"
// reverts it exactly (bytes and permission bits) also after a restart. One
// journal per saved conversation, and one for the one-shot.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/plan.hpp"
#include "core/error.hpp"

namespace dovrel::changes {

/// A journal keeps at most this many applies, and the files' saved bytes of
/// all its applies together at most kMaxJournalBytes; the oldest go first
/// (the newest apply is always kept).
inline constexpr size_t kMaxJournalEntries = 20;
inline constexpr size_t kMaxJournalBytes = 8 * 1024 * 1024;

struct JournalFile {
  std::string path;                 // relative to the entry's root
  std::optional<FileState> before;  // absent: the apply created the file
  std::optional<FileState> after;   // absent: the apply deleted the file
};

struct JournalEntry {
  std::string root;  // the project folder of the apply
  std::vector<JournalFile> files;
  std::vector<std::string> made_dirs;  // folders the apply created for new files, outermost first
};

/// The entries of the journal at `path`, oldest first; none when it does not
/// exist. Error: "read undo journal: <cause>".
Result<std::vector<JournalEntry>> ReadJournal(const std::string& path);

/// Writes the journal whole (0600, its folder made 0700), trimmed to the bounds.
Result<> WriteJournal(const std::string& path, std::vector<JournalEntry> entries);

/// The journal of `name` (a saved conversation's id, or kOneShotJournal) in
/// the "undo" folder of the user configuration folder `user_dir`.
std::string JournalPath(std::string_view user_dir, std::string_view name);
inline constexpr std::string_view kOneShotJournal = "oneshot";

/// Writes the plan's files under `root`, having first recorded in the
/// journal at `journal` what they were; a write that fails puts back the
/// files already written and drops the record.
Result<> ApplyPlan(std::string_view root, const std::vector<PlannedFile>& plan, const std::string& journal);

/// What an undo put back.
struct Undone {
  std::string root;
  std::vector<std::string> paths;
};

/// Reverts the journal's newest apply and drops it from the journal. Errors:
/// "nothing to undo", "changed since the apply: a, b (nothing reverted)".
Result<Undone> UndoLast(const std::string& journal);

}  // namespace dovrel::changes
