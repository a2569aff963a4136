// Project files for the "@" completion and the "@path" words of a request
// (their blocks and limits are prompt/attachment's). The parts that need no
// chat model are here, for the palette and for tests; the model's
// `ProjectFiles` and `ExpandFiles` use them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

/// The text after the last space or line break of `text` (all of it when
/// it has neither).
std::string_view LastWord(std::string_view text);

}  // namespace dovrel::repl
