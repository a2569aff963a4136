#include "changes/hunks.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>

namespace dovrel::changes {
namespace {

/// The old side of a hunk: its context and removed lines, in order.
std::vector<std::string_view> OldSide(const Hunk& hunk) {
  std::vector<std::string_view> old_side;
  for (const HunkLine& line : hunk.lines) {
    if (line.kind != '+') old_side.push_back(line.text);
  }
  return old_side;
}

/// Whether the old side sits at `at` in the file. A hunk that ends the file
/// on its old side ("\ No newline") must end it there, without a break.
bool MatchesAt(const std::vector<Line>& file, const std::vector<std::string_view>& old_side, const Hunk& hunk,
               size_t at) {
  if (at + old_side.size() > file.size()) return false;
  for (size_t k = 0; k < old_side.size(); ++k) {
    if (file[at + k].text != old_side[k]) return false;
  }
  if (hunk.old_no_newline) {
    const size_t end = at + old_side.size();
    return end == file.size() && (old_side.empty() || file.back().eol.empty());
  }
  return true;
}

/// Where the hunk's old side is, nearest its stated place first, at or
/// after `from` (the end of the hunk before it).
std::optional<size_t> Find(const std::vector<Line>& file, const Hunk& hunk, size_t from) {
  const std::vector<std::string_view> old_side = OldSide(hunk);
  // "@@ -0,0" and "@@ -5,0" name the line after which the lines go in.
  long stated = hunk.old_start - (old_side.empty() ? 0 : 1);
  if (stated < 0) stated = 0;
  const long limit = hunk.old_start == 0 && !old_side.empty() ? static_cast<long>(file.size()) : kMaxHunkOffset;
  for (long offset = 0; offset <= limit; ++offset) {
    for (long at : {stated - offset, stated + offset}) {
      if (at < static_cast<long>(from) || at > static_cast<long>(file.size())) continue;
      if (MatchesAt(file, old_side, hunk, static_cast<size_t>(at))) return static_cast<size_t>(at);
      if (offset == 0) break;
    }
  }
  return std::nullopt;
}

int OldCount(const Hunk& hunk) { return static_cast<int>(OldSide(hunk).size()); }

}  // namespace

Result<std::vector<Line>> ApplyHunks(const std::vector<Line>& file, const std::vector<Hunk>& hunks) {
  const std::string eol(LineEnding(file));
  std::vector<Line> out;
  size_t done = 0;  // file lines consumed so far
  for (size_t h = 0; h < hunks.size(); ++h) {
    const Hunk& hunk = hunks[h];
    if (h > 0 && hunk.old_start > 0 && hunks[h - 1].old_start > 0) {
      const Hunk& before = hunks[h - 1];
      if (hunk.old_start < before.old_start) return Fail(fmt::format("hunk {} is out of order", h + 1));
      if (hunk.old_start < before.old_start + OldCount(before)) {
        return Fail(fmt::format("hunk {} overlaps hunk {}", h + 1, h));
      }
    }
    const auto at = Find(file, hunk, done);
    if (!at) return Fail(fmt::format("hunk {} does not match near line {}", h + 1, hunk.old_start));
    out.insert(out.end(), file.begin() + static_cast<long>(done), file.begin() + static_cast<long>(*at));
    size_t next = *at;
    for (const HunkLine& line : hunk.lines) {
      if (line.kind == '-') ++next;
      if (line.kind == ' ') out.push_back(file[next++]);
      if (line.kind == '+') out.push_back({line.text, eol});
    }
    done = next;
    const bool ends_file = done == file.size();
    if (ends_file && !out.empty()) {
      // A hunk reaching the end says with its markers whether the file ends
      // with a line break; one that says nothing keeps the file's own state.
      const bool had_break = file.empty() || !file.back().eol.empty();
      const bool has_break = hunk.new_no_newline ? false : hunk.old_no_newline ? true : had_break;
      out.back().eol = has_break ? (out.back().eol.empty() ? eol : out.back().eol) : "";
    }
  }
  out.insert(out.end(), file.begin() + static_cast<long>(done), file.end());
  return out;
}

}  // namespace dovrel::changes
