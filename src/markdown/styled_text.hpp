// Text as the renderer lays it out: plain UTF-8 with runs of looks on top,
// broken into lines by display cells, then written out with escape
// sequences. Each output line opens and resets its own styling, so lines
// can be prefixed, padded, cut or cached independently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/ink.hpp"

namespace dovrel::markdown {

/// Finished output lines and their widths in cells. Their text lies in one
/// buffer: a block of a hundred lines is one growing string, not a hundred.
class Lines {
 public:
  std::size_t Size() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  std::string_view Text(std::size_t i) const {
    return std::string_view(text_).substr(lines_[i].begin, lines_[i].end - lines_[i].begin);
  }
  int Width(std::size_t i) const { return lines_[i].width; }

  /// Starts a line: what is appended to the returned buffer until End
  /// belongs to it. The buffer holds the earlier lines too; only append.
  std::string& Begin() {
    begin_ = text_.size();
    return text_;
  }
  void End(int width) { lines_.push_back(Ref{begin_, text_.size(), width}); }
  /// A line of `text` (not a view of these lines themselves).
  void Add(std::string_view text, int width) {
    Begin() += text;
    End(width);
  }
  void AddBlank() { Add({}, 0); }
  void PopBack() {
    text_.resize(lines_.back().begin);
    lines_.pop_back();
  }
  /// Lines of `other`, `first` to the end.
  void Append(const Lines& other, std::size_t first = 0);
  void Clear() {
    text_.clear();
    lines_.clear();
  }

 private:
  struct Ref {
    std::size_t begin;
    std::size_t end;
    int width;
  };
  std::string text_;
  std::vector<Ref> lines_;
  std::size_t begin_ = 0;  // of the line being written
};

/// A byte range of a text and its width in cells.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
  int width = 0;
};

class StyledText {
 public:
  void Append(std::string_view text, Look look);
  bool Empty() const { return text_.empty(); }
  const std::string& Text() const { return text_; }
  /// Empties the text, keeping its room for the next.
  void Clear() {
    text_.clear();
    runs_.clear();
  }

  /// Writes text_[begin, end) with its looks to `out`.
  void Emit(std::size_t begin, std::size_t end, const Ink& ink, std::string& out) const;
  /// One output line per span, added to `out`; `offset` is added to every
  /// span (spans of a part of the text).
  void EmitSpans(const std::vector<Span>& spans, const Ink& ink, Lines& out, std::size_t offset = 0) const;

 private:
  struct Run {
    std::uint32_t end;  // runs tile the text: a run starts where the previous ended
    Look look;
  };
  std::string text_;
  std::vector<Run> runs_;
};

/// Display width of plain text (no escape sequences) in cells.
int CellWidth(std::string_view plain);

/// Bytes of the longest prefix of `plain` that fits in `cells` cells, never
/// splitting a character; at least one character when `plain` is not empty.
std::size_t FitCells(std::string_view plain, int cells);

/// Width of the widest word (run of characters between spaces and line
/// breaks) of plain text.
int LongestWord(std::string_view plain);

/// Width of the widest single character of plain text; 0 when empty.
int WidestCharacter(std::string_view plain);

/// Word-wraps plain text to `width` cells into `spans` (emptied first, so
/// one vector serves many texts): breaks at spaces (dropped at the break),
/// at '\n' (a hard break) and inside words longer than a line.
void BreakWords(std::string_view plain, int width, std::vector<Span>& spans);

/// Cuts plain text into pieces of at most `width` cells, ignoring words (for
/// code, where every space matters), into `spans` (emptied first).
void BreakCells(std::string_view plain, int width, std::vector<Span>& spans);

/// Appends `n` copies of `text`.
void AppendRepeated(std::string& out, std::string_view text, int n);

}  // namespace dovrel::markdown
