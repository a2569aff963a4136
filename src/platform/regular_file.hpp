// Reading files of a folder that anyone may have put things into: only
// regular files are read, opening never waits (a FIFO named like a data file
// would otherwise block the open until a writer comes), and what is read has
// a ceiling (a link to /dev/zero, or a file grown huge, never fills memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace dovrel::platform {

/// The cause inside ReadRegularFile's error for something that is not a
/// regular file (a folder, a FIFO, a device, a socket).
extern const Error ErrNotRegular;
/// The cause inside ReadRegularFile's error for a file over the ceiling.
extern const Error ErrTooLarge;

/// Room past the end of ReadRegularFile's text (in its capacity, not its
/// size) for readers that scan it a block of 16 bytes at a time.
inline constexpr std::size_t kReadSlack = 16;

/// Reads `path` (links followed) whole when it is a regular file of at most
/// `max_bytes`. Errors: "open <path>: <cause>" (ErrNotExist when missing),
/// "read <path>: not a regular file" (ErrNotRegular), "read <path>: too
/// large" (ErrTooLarge), "read <path>: <cause>".
Result<std::string> ReadRegularFile(const std::string& path, std::size_t max_bytes);

/// Enough about a file to tell that it changed since it was last looked at.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // last write, nanoseconds since 1970
  std::uint64_t identity = 0;    // the inode; 0 where the platform has none cheaply
  bool regular = false;          // a regular file (after following links)
  bool folder = false;
  bool operator==(const FileStamp&) const = default;
};

/// The stamp of `path` (links followed). Error: "stat <path>: <cause>"
/// (ErrNotExist when missing).
Result<FileStamp> StatFile(const std::string& path);

struct StampedEntry {
  std::string name;
  FileStamp stamp;
};

/// The entries of `dir` whose names end in `suffix`, each with its stamp
/// (links followed; an entry that cannot be examined is left out), in no
/// particular order. One pass over the folder, for folders of thousands.
/// Error: "read <dir>: <cause>" (ErrNotExist when missing).
Result<std::vector<StampedEntry>> ListStamped(const std::string& dir, std::string_view suffix);

}  // namespace dovrel::platform
