// "/copy … > PATH": the copied text goes into a file instead of the
// clipboard. The path is taken as attachments take theirs: below the
// project folder, also when it looks absolute.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace dovrel::repl {

/// A /copy argument cut at its ">": what to copy ("", "code", "code 2")
/// and the file to write, when there is one.
struct CopyTarget {
  std::string_view what;
  std::optional<std::string_view> path;
};

CopyTarget SplitCopyTarget(std::string_view arg);

/// Writes `text` whole (a temporary file, then renamed) to `path` below the
/// project folder `cwd`, readable by all (0644), replacing a file that is
/// there; its last line ends with a line break. Returns the path written as the user sees it. Refused: an empty
/// path, and a folder.
Result<std::string> WriteCopy(std::string_view cwd, std::string_view path, std::string_view text);

}  // namespace dovrel::repl
