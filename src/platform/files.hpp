// Whole-file access used by every module that keeps state on disk (settings,
// conversations, exports). Files are never written in place: a reader sees
// either the old content or the new one, never half of each.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace dovrel::platform {

/// The cause inside every error about a path that does not exist, so callers
/// tell "missing" from "unreadable" with `err.Is(ErrNotExist)`.
extern const Error ErrNotExist;

/// `dir` and `name` joined with the platform's separator (no doubled separator
/// when `dir` already ends with one; `name` alone when `dir` is empty).
std::string JoinPath(std::string_view dir, std::string_view name);

/// The folder part of `path` ("." when it has none).
std::string ParentDir(std::string_view path);

/// The process's working folder. Error: "getcwd: <cause>" (for example when
/// the folder has been removed).
Result<std::string> CurrentDir();

/// True when something exists at `path`, false when nothing does, an error
/// ("stat <path>: <cause>") when the path cannot be examined.
Result<bool> PathExists(const std::string& path);

/// What a folder entry is, as the listing reports it without following
/// links.
enum class EntryKind : std::uint8_t {
  File,     // a regular file
  Folder,   // a folder (a link to a folder is a Link)
  Special,  // a pipe, a device or a socket
  Link,     // a symbolic link, or anything the listing does not settle: look behind it
};

/// The entries of one folder, their names (UTF-8) kept in one buffer, so a
/// folder of 100,000 files is not 100,000 strings.
struct FolderListing {
  struct Entry {
    std::uint32_t offset = 0;  // of the name in `names`
    std::uint32_t size = 0;
    EntryKind kind = EntryKind::File;
  };
  std::string names;
  std::vector<Entry> entries;

  void Add(std::string_view name, EntryKind kind) {
    entries.push_back(Entry{static_cast<std::uint32_t>(names.size()), static_cast<std::uint32_t>(name.size()), kind});
    names += name;
  }
  std::string_view Name(const Entry& e) const { return std::string_view(names).substr(e.offset, e.size); }
};

/// The entries of the folder `path` ("." and ".." left out) in the order
/// the system keeps them. Each entry's kind comes with the listing where the
/// system gives it, so a folder of 100,000 files lists without a look at
/// each one. An entry that cannot be read ends the list with what came
/// before it. Error: "open folder <path>: <cause>".
Result<FolderListing> ListFolder(const std::string& path);

/// Reads a whole file. Errors: "open <path>: <cause>" (wrapping ErrNotExist
/// when the file is missing) or "read <path>: <cause>".
Result<std::string> ReadFile(const std::string& path);

/// Creates `path` and every missing ancestor with permission `mode` (before
/// the umask is applied). Folders that already exist are left as they are.
/// Error: "mkdir <folder>: <cause>".
Result<> MakeDirs(const std::string& path, unsigned mode);

/// Replaces `path` with `data` in one step: the data goes into a temporary
/// file in the same folder, is flushed to disk and given permission `mode`
/// exactly (no umask), then the temporary file is renamed over `path`. On any
/// failure the temporary file is removed and `path` keeps its old content.
/// Temporary files that a killed writer of the same file left beside it are
/// removed first (see RemoveStaleTemporaries); nothing else in the folder is
/// touched, as it may be a project's and its files another program's. On Windows `mode` has no meaning. Errors
/// name the failing step and path ("write <path>: <cause>").
Result<> WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode);

/// Writes the next piece of a file's content; an error ends the file.
using PieceWriter = std::function<Result<>(std::string_view piece)>;

/// WriteFileAtomic of content made while it is written, so that a long file
/// is never held whole: `produce` is handed the writer of the pieces, in
/// order. Its error, or a piece's, fails the whole as a failed write does.
Result<> WriteFileAtomicPieces(const std::string& path, const std::function<Result<>(const PieceWriter&)>& produce,
                               unsigned mode);

/// The file `path` leads to: through a symbolic link (a dotfile manager's
/// settings file) its target, else `path` itself; also `path` when the link
/// cannot be followed. WriteFileAtomic replaces a link itself, so a caller
/// that means the target writes here instead.
std::string LinkTarget(const std::string& path);

/// True for the names WriteFileAtomic gives the temporary files of the file
/// named `base` on this platform (".<base>.dovrel-tmp-XXXXXX" on POSIX,
/// "<base>.dovrel-tmp-<pid>-<n>" on Windows): a name no other program uses.
bool IsTemporaryName(std::string_view name, std::string_view base);

/// Removes the temporary files of WriteFileAtomic for the file `base` in
/// `dir` that have not been written to for `min_age`: a writer finishes
/// within moments, so such a file belongs to a writer that was killed. Best
/// effort: what cannot be examined or removed stays.
void RemoveStaleTemporaries(const std::string& dir, std::string_view base,
                            std::chrono::seconds min_age = std::chrono::seconds(60));

}  // namespace dovrel::platform
