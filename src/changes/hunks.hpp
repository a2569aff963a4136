// Applying a file's hunks to its lines. Context and removed lines must be
// found exactly as written; a hunk may sit a few lines from where its header
// says (as `patch` allows), but its context is never bent to fit.
#pragma once

#include <string_view>
#include <vector>

#include "changes/diff.hpp"
#include "changes/lines.hpp"
#include "core/error.hpp"

namespace dovrel::changes {

/// How far from its stated line a hunk is looked for, either way.
inline constexpr int kMaxHunkOffset = 200;

/// The file's lines with every hunk applied, in order. Added lines take the
/// file's own line ending; the last line's break follows the hunk's
/// "\ No newline" markers. Errors (prefixed with nothing; the caller names
/// the file): "hunk N does not match near line L", "hunk N overlaps hunk M", "hunk N is
/// out of order".
Result<std::vector<Line>> ApplyHunks(const std::vector<Line>& file, const std::vector<Hunk>& hunks);

}  // namespace dovrel::changes
