// Unified diffs as answers write them: `diff --git` headers or bare
// `---`/`+++` pairs, several files in one text, new files from /dev/null,
// deleted files to /dev/null, and "\ No newline at end of file" markers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace dovrel::changes {

struct HunkLine {
  char kind = ' ';  // ' ' context, '-' removed, '+' added
  std::string text;
  bool operator==(const HunkLine&) const = default;
};

struct Hunk {
  int old_start = 0;  // 1-based line of the "@@ -a,b" header; 0 when the header gives none
  std::vector<HunkLine> lines;
  bool old_no_newline = false;  // the old side's last line has no line break
  bool new_no_newline = false;  // the new side's last line has no line break
};

/// The changes to one file. A path is empty on the /dev/null side.
struct FileDiff {
  std::string old_path;
  std::string new_path;
  std::vector<Hunk> hunks;
  bool IsNew() const { return old_path.empty(); }
  bool IsDeletion() const { return new_path.empty(); }
  const std::string& Path() const { return IsDeletion() ? old_path : new_path; }
};

/// True when `text` carries a "--- " line followed by a "+++ " line and an
/// "@@" hunk header: what makes any block a diff, whatever its language.
bool LooksLikeDiff(std::string_view text);

/// Every file of a unified diff, in order. The "a/" and "b/" prefixes of
/// git's headers are taken off. Errors: "no file header", "<path>: hunk N
/// is cut short", "<path>: hunk N has more lines than its header counts",
/// "<path>: no hunk".
Result<std::vector<FileDiff>> ParseDiff(std::string_view text);

}  // namespace dovrel::changes
