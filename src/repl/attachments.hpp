// Project files for the "@" completion and the attachment blocks a request
// carries. The parts that need no chat model are here, for the palette and
// for tests; the model's `ProjectFiles` and `ExpandFiles` use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::repl {

/// At most this many project files are listed.
inline constexpr std::size_t kMaxProjectFiles = 3000;
/// An attached file may have at most this many bytes.
inline constexpr std::uintmax_t kMaxAttachmentBytes = 204800;

/// The files under `root`, depth first with each folder's entries in
/// lexical order: paths relative to `root` with "/" separators. Skips the
/// tool and build folders (".git", "node_modules", …) below `root`, never
/// enters folders 6 or more levels down, stops at kMaxProjectFiles.
/// Unreadable entries are left out. Symbolic links are listed, never
/// followed.
std::vector<std::string> WalkProject(std::string_view root);

/// The text after the last space or line break of `text` (all of it when
/// it has neither).
std::string_view LastWord(std::string_view text);

/// The block appended to a request for the file `path` (as the user wrote
/// it) with `content`: header, fence with the extension as language tag.
std::string AttachmentBlock(std::string_view path, std::string_view content);

}  // namespace dovrel::repl
