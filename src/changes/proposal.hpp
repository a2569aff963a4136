// What an answer proposes to change: its code blocks read as unified diffs
// or as whole files named by a path, numbered as "/copy code N" numbers them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/diff.hpp"
#include "core/error.hpp"
#include "markdown/code_blocks.hpp"

namespace dovrel::changes {

/// One file's proposed change, from block `block` (1-based).
struct ProposedFile {
  size_t block = 0;
  std::optional<FileDiff> diff;  // a diff's hunks, or
  std::string path;              // a whole file's path and
  std::string content;           // its new content (with a final line break)
  const std::string& Path() const { return diff ? diff->Path() : path; }
};

/// The path a whole-file block names: the word after the language in its
/// info string, a "path=…" word, or a line above that is only a path
/// (plain, in backticks or bold, with or without a colon). Empty when none.
std::string WholeFilePath(const markdown::CodeBlock& block);

/// The changes of `blocks`: of block `only` (1-based) when given, else of
/// every applicable block in order. Errors: "no change to apply in the last
/// answer", "no code block N · the last answer has M", "code block N is
/// neither a diff nor a whole file", "code block N: <diff error>".
Result<std::vector<ProposedFile>> ProposedChanges(const std::vector<markdown::CodeBlock>& blocks,
                                                  std::optional<size_t> only);

}  // namespace dovrel::changes
