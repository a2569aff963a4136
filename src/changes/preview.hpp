// What an apply will do to each file, shown before it is done: a unified
// diff with the counts of added and removed lines and a few lines of
// context; a new or deleted file says so.
#pragma once

#include <string>
#include <vector>

#include "changes/plan.hpp"

namespace dovrel::changes {

/// Lines of context around each change.
inline constexpr int kPreviewContext = 3;

enum class PreviewKind { Title, HunkHeader, Context, Removed, Added, Note };

struct PreviewLine {
  PreviewKind kind;
  std::string text;  // with its "+", "-" or " " mark; no line ending
  bool operator==(const PreviewLine&) const = default;
};

struct FilePreview {
  std::string path;
  int added = 0;
  int removed = 0;
  std::vector<PreviewLine> lines;  // the title first
};

/// The preview of one planned file.
FilePreview Preview(const PlannedFile& file);

/// The previews as plain text, one file after another (the one-shot's
/// standard error).
std::string PreviewText(const std::vector<FilePreview>& previews);

}  // namespace dovrel::changes
