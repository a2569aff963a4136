/*
 * Compares a planned file's lines before and after and renders the differences as a unified diff.
 * EditScript yields one op per line, Preview numbers those ops on both sides and then groups
 * nearby changes into hunks. Only the text of lines is compared, without the endings, so a change
 * of line breaks or mode alone yields no edits and gets a note instead.
 */
#include "changes/preview.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "changes/lines.hpp"

namespace dovrel::changes {
namespace {

/// Beyond this many differences the middle is shown as removed, then added.
constexpr int kMaxEdits = 1000;

enum class Op { Keep, Remove, Add };

/// The shortest edit script from `a` to `b` (Myers), as one op per line.
std::vector<Op> EditScript(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  const int n = static_cast<int>(a.size());
  const int m = static_cast<int>(b.size());
  const int max = std::min(n + m, kMaxEdits);
  std::vector<int> v(2 * static_cast<size_t>(max) + 2, 0);
  std::vector<std::vector<int>> trace;
  auto at = [&](std::vector<int>& vec, int k) -> int& { return vec[static_cast<size_t>(k + max + 1)]; };
  int found = -1;
  for (int d = 0; d <= max && found < 0; ++d) {
    // Saved before round d changes it, so trace[d] holds how far each diagonal got with d - 1
    // edits, which is what the walk back needs.
    trace.push_back(v);
    for (int k = -d; k <= d; k += 2) {
      // Diagonal k is x - y. Coming from k + 1 keeps x and adds a line of `b`; coming from k - 1
      // moves x on and removes a line of `a`. The neighbour that got further wins, and the
      // outermost diagonals have only one to come from.
      int x = (k == -d || (k != d && at(v, k - 1) < at(v, k + 1))) ? at(v, k + 1) : at(v, k - 1) + 1;
      int y = x - k;
      while (x < n && y < m && a[static_cast<size_t>(x)] == b[static_cast<size_t>(y)]) ++x, ++y;
      at(v, k) = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  // With no script inside the limit, every old line is removed and every new one added, including
  // lines that are equal.
  if (found < 0) {
    std::vector<Op> ops(a.size(), Op::Remove);
    ops.insert(ops.end(), b.size(), Op::Add);
    return ops;
  }
  std::vector<Op> ops;
  int x = n;
  int y = m;
  // Walks back from the end, repeating each round's choice on the saved values. For A B against A
  // C this gathers Add, Remove and then Keep, which the reverse turns into keep A, remove B, add
  // C.
  for (int d = found; d > 0; --d) {
    std::vector<int>& prev = trace[static_cast<size_t>(d)];
    const int k = x - y;
    const bool down = k == -d || (k != d && at(prev, k - 1) < at(prev, k + 1));
    const int prev_k = down ? k + 1 : k - 1;
    const int prev_x = at(prev, prev_k);
    const int prev_y = prev_x - prev_k;
    while (x > prev_x && y > prev_y) ops.push_back(Op::Keep), --x, --y;
    ops.push_back(down ? Op::Add : Op::Remove);
    x = prev_x;
    y = prev_y;
  }
  while (x > 0 && y > 0) ops.push_back(Op::Keep), --x, --y;
  std::reverse(ops.begin(), ops.end());
  return ops;
}

// The views point into the strings of `lines`, which must outlive them; a temporary vector would
// leave them dangling.
std::vector<std::string_view> Texts(const std::vector<Line>& lines) {
  std::vector<std::string_view> texts;
  for (const Line& line : lines) texts.push_back(line.text);
  return texts;
}

/// One row of the edit script, with its line numbers on both sides.
struct Row {
  Op op;
  // Both indexes count from 0. On the side an op does not touch, the index is that of the next
  // line there.
  size_t old_index;
  size_t new_index;
};

std::string Marked(char mark, const Line& line) {
  std::string text = mark + line.text;
  return text;
}

}  // namespace

FilePreview Preview(const PlannedFile& file) {
  FilePreview preview{file.path, 0, 0, {}};
  const std::vector<Line> old_lines = file.before ? SplitLines(file.before->bytes) : std::vector<Line>{};
  const std::vector<Line> new_lines = file.after ? SplitLines(file.after->bytes) : std::vector<Line>{};
  const std::vector<Op> ops = EditScript(Texts(old_lines), Texts(new_lines));
  std::vector<Row> rows;
  size_t i = 0;
  size_t j = 0;
  for (Op op : ops) {
    rows.push_back({op, i, j});
    if (op != Op::Add) ++i;
    if (op != Op::Remove) ++j;
    preview.added += op == Op::Add ? 1 : 0;
    preview.removed += op == Op::Remove ? 1 : 0;
  }
  const char* what = !file.before ? "  new file" : !file.after ? "  deleted file" : "";
  preview.lines.push_back(
      {PreviewKind::Title, fmt::format("{}{}  +{} -{}", file.path, what, preview.added, preview.removed)});
  // A changed line break or mode alone shows no text difference; say it.
  if (file.before && file.after && preview.added == 0 && preview.removed == 0) {
    preview.lines.push_back({PreviewKind::Note, "only line breaks or permissions change"});
  }
  for (size_t r = 0; r < rows.size();) {
    if (rows[r].op == Op::Keep) {
      ++r;
      continue;
    }
    // A hunk: the changes from here on that are closer than twice the context.
    const size_t first = r >= kPreviewContext ? r - kPreviewContext : 0;
    size_t last = r;
    for (size_t k = r; k < rows.size(); ++k) {
      if (rows[k].op != Op::Keep) last = k;
      // A change at row 10 and one at row 17 share a hunk, as the six rows between them are just
      // the context of both. With the second at row 18 the loop stops at row 17, and the two hunks
      // do not overlap.
      if (k - last > 2 * kPreviewContext) break;
    }
    const size_t end = std::min(rows.size(), last + 1 + kPreviewContext);
    int old_count = 0;
    int new_count = 0;
    for (size_t k = first; k < end; ++k) {
      old_count += rows[k].op != Op::Add ? 1 : 0;
      new_count += rows[k].op != Op::Remove ? 1 : 0;
    }
    // As diff writes it: an empty side names the line before it.
    const size_t old_from = rows[first].old_index + (old_count > 0 ? 1 : 0);
    // A new file of two lines has no old side and gives "@@ -0,0 +1,2 @@".
    const size_t new_from = rows[first].new_index + (new_count > 0 ? 1 : 0);
    preview.lines.push_back(
        {PreviewKind::HunkHeader, fmt::format("@@ -{},{} +{},{} @@", old_from, old_count, new_from, new_count)});
    for (size_t k = first; k < end; ++k) {
      const Row& row = rows[k];
      if (row.op == Op::Keep) preview.lines.push_back({PreviewKind::Context, Marked(' ', old_lines[row.old_index])});
      if (row.op == Op::Remove) preview.lines.push_back({PreviewKind::Removed, Marked('-', old_lines[row.old_index])});
      if (row.op == Op::Add) preview.lines.push_back({PreviewKind::Added, Marked('+', new_lines[row.new_index])});
    }
    // The rows skipped after `last` are unchanged context already shown, so no change is missed.
    r = end;
  }
  return preview;
}

std::string PreviewText(const std::vector<FilePreview>& previews) {
  std::string text;
  for (const FilePreview& preview : previews) {
    for (const PreviewLine& line : preview.lines) text += line.text + "\n";
  }
  return text;
}

}  // namespace dovrel::changes
