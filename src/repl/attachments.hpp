// Project files for the "@" completion and the "@path" words of a request
// (their blocks and limits are prompt/attachment's): the palette lists the
// files, a request's words are expanded when it is sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.hpp"

namespace dovrel::repl {

/// At most this many project files are listed.
inline constexpr std::size_t kMaxProjectFiles = 3000;

/// The files under `root`, depth first with each folder's entries in
/// lexical order: paths relative to `root` with "/" separators. Skips the
/// tool and build folders (".git", "node_modules", …) below `root`, never
/// enters folders 6 or more levels down, stops at kMaxProjectFiles.
/// Unreadable entries are left out, and so are pipes, devices and sockets
/// (also behind a link). Symbolic links are listed, never followed.
std::vector<std::string> WalkProject(std::string_view root);

/// The walk of WalkProject done ahead of the first "@", with what tells
/// later whether it still lists what a walk then would: the stamp of every
/// folder it read (or failed to) and what each link it looked behind led to.
struct WalkAhead {
  std::vector<std::string> files;
  std::vector<std::pair<std::string, platform::FolderStamp>> folders;
  std::vector<std::pair<std::string, bool>> links;  // true: listed
  /// False when a folder had changed too shortly before it was read (or
  /// could not be stamped) to tell a later change by: the walk stopped
  /// there and is not to be used.
  bool settled = true;
};

/// WalkProject's walk of `root`, stamping each folder before reading it.
WalkAhead WalkProjectAhead(std::string_view root);

/// Whether WalkProject would list `walk.files` now: the walk is settled, no
/// folder it read has another stamp, no link it looked behind leads
/// elsewhere. One look at each of those folders and links.
bool StillCurrent(const WalkAhead& walk);

/// A submitted text with its attachments: the text to send (the text
/// followed by one block per attached file), the attached paths, and one
/// "path (reason)" per `@` word whose file could not be attached.
struct Expansion {
  std::string prompt;
  std::vector<std::string> files;
  std::vector<std::string> refused;
};

/// Reads the files that the `@path` words of `text` name below the
/// project folder `cwd` (also for a path that looks absolute).
Expansion ExpandFiles(std::string_view text, std::string_view cwd);

/// The text after the last space or line break of `text` (all of it when
/// it has neither).
std::string_view LastWord(std::string_view text);

}  // namespace dovrel::repl
