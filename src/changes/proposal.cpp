/*
 * Turns the code blocks of an answer into proposed file changes. ProposedChanges reads a block as
 * a diff if its info or its code says so, and otherwise as a whole file if WholeFilePath finds a
 * name for it. The path helpers judge only how a word looks; whether the path lies inside the
 * project is left to PlanChanges.
 */
#include "changes/proposal.hpp"

#include <fmt/format.h>

namespace dovrel::changes {
namespace {

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start < text.size()) {
    const size_t first = text.find_first_not_of(" \t", start);
    if (first == std::string_view::npos) break;
    size_t end = text.find_first_of(" \t", first);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(first, end - first));
    start = end;
  }
  return words;
}

/// A word that can name a file: a file name with an extension or a folder
/// part, no spaces, quotes or Markdown left in it.
bool IsPathWord(std::string_view word) {
  if (word.empty() || word.find_first_of(" \t`*\"'<>|") != std::string_view::npos) return false;
  // Keeps an attribute such as title=a.txt from being taken for a file name.
  if (word.find('=') != std::string_view::npos) return false;
  return word.find('/') != std::string_view::npos || word.find('.') != std::string_view::npos;
}

std::string_view Unwrap(std::string_view text, std::string_view mark) {
  // Something must be left between the marks: "**" alone both starts and ends with "**", and
  // cutting it twice would run past its length.
  if (text.size() > 2 * mark.size() && text.starts_with(mark) && text.ends_with(mark)) {
    return text.substr(mark.size(), text.size() - 2 * mark.size());
  }
  return text;
}

/// "src/main.cpp", "`src/main.cpp`:", "**src/main.cpp**", "**`src/main.cpp`:**".
std::string PathOfLead(std::string_view lead) {
  std::string_view text = lead;
  if (text.ends_with(':')) text.remove_suffix(1);
  text = Unwrap(text, "**");
  // The colon may stand outside or inside the bold marks. "**`src/main.cpp`:**" loses the stars
  // first, then the colon, then the backticks.
  if (text.ends_with(':')) text.remove_suffix(1);
  text = Unwrap(text, "`");
  return IsPathWord(text) ? std::string(text) : std::string();
}

bool IsDiffLanguage(std::string_view info) {
  const auto words = Words(info);
  return !words.empty() && (words[0] == "diff" || words[0] == "patch");
}

}  // namespace

std::string WholeFilePath(const markdown::CodeBlock& block) {
  const auto words = Words(block.info);
  for (size_t i = 0; i < words.size(); ++i) {
    // A usable path= wins wherever it stands; an unusable one does not end the search.
    if (words[i].starts_with("path=")) {
      const std::string_view path = words[i].substr(5);
      if (IsPathWord(path)) return std::string(path);
    }
  }
  // The first word is left out as the language, so "cpp src/main.cpp" gives the second.
  if (words.size() >= 2 && IsPathWord(words[1])) return std::string(words[1]);
  return PathOfLead(block.lead);
}

Result<std::vector<ProposedFile>> ProposedChanges(const std::vector<markdown::CodeBlock>& blocks,
                                                  std::optional<size_t> only) {
  if (only && (*only == 0 || *only > blocks.size())) {
    return Fail(fmt::format("no code block {} · the last answer has {}", *only, blocks.size()));
  }
  std::vector<ProposedFile> files;
  for (size_t n = 1; n <= blocks.size(); ++n) {
    if (only && n != *only) continue;
    const markdown::CodeBlock& block = blocks[n - 1];
    // Tested before the whole-file case, as a diff with a file name above it would otherwise
    // become that file's content.
    if (IsDiffLanguage(block.info) || LooksLikeDiff(block.code)) {
      auto diffs = ParseDiff(block.code);
      if (!diffs) return Fail(Error::Wrap(fmt::format("code block {}", n), diffs.error()));
      for (FileDiff& diff : *diffs) files.push_back({n, std::move(diff), {}, {}});
      continue;
    }
    if (std::string path = WholeFilePath(block); !path.empty()) {
      // Replaced takes the added break away again where the current file ends without one.
      files.push_back({n, std::nullopt, std::move(path), block.code + "\n"});
      continue;
    }
    // Reached with `only` set just for the block asked for by number; without it, such blocks are
    // passed over.
    if (only) return Fail(fmt::format("code block {} is neither a diff nor a whole file", n));
  }
  if (files.empty()) return Fail("no change to apply in the last answer");
  return files;
}

}  // namespace dovrel::changes
