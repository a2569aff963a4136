// The whole set of an apply, worked out before anything is written: every
// hunk of every file has matched and every path has passed the rules, or
// the plan is refused and names the file and why.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/proposal.hpp"
#include "core/error.hpp"

namespace dovrel::changes {

/// A file's bytes and permission bits.
struct FileState {
  std::string bytes;
  unsigned mode = 0644;
  bool operator==(const FileState&) const = default;
};

/// One file of the plan; `before` absent for a new file, `after` absent for
/// a deletion. `path` is relative to the project folder, "/"-separated.
struct PlannedFile {
  std::string path;
  std::optional<FileState> before;
  std::optional<FileState> after;
};

/// The file at `path` inside `root`, as the path rules allow it: not
/// absolute, no "..", no symbolic link on the way that leads out of `root`,
/// not itself a link. Errors: "outside the project folder", "is a symbolic
/// link", and for an existing target that is not a regular file "not a
/// regular file".
Result<std::string> ResolveInside(std::string_view root, std::string_view path);

/// The state of an existing file that may be changed: a regular UTF-8 text
/// file no larger than the attachment limit; absent when nothing is there.
/// Errors: "larger than 200 KB", "not UTF-8 text", "not a regular file",
/// and read errors.
Result<std::optional<FileState>> ReadChangeable(const std::string& file);

/// The plan of `proposed` under `root`. A file changed twice takes its second
/// change on top of the first. Errors name the file: "<path>: hunk 2 does not
/// match near line 40", "<path>: outside the project folder", "<path>: has
/// changed from what the diff shows" (a deletion), "<path>: already exists"
/// (a new file from /dev/null), "<path>: no such file".
Result<std::vector<PlannedFile>> PlanChanges(std::string_view root, const std::vector<ProposedFile>& proposed);

}  // namespace dovrel::changes
