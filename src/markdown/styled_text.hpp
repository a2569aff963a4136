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

/// One finished output line and its width in cells.
struct Line {
  std::string text;
  int width = 0;
};
using Lines = std::vector<Line>;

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

  /// Writes text_[begin, end) with its looks to `out`.
  void Emit(std::size_t begin, std::size_t end, const Ink& ink, std::string& out) const;
  /// One output line per span.
  Lines EmitSpans(const std::vector<Span>& spans, const Ink& ink) const;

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

/// Word-wraps plain text to `width` cells: breaks at spaces (dropped at the
/// break), at '\n' (a hard break) and inside words longer than a line.
std::vector<Span> BreakWords(std::string_view plain, int width);

/// Cuts plain text into pieces of at most `width` cells, ignoring words (for
/// code, where every space matters).
std::vector<Span> BreakCells(std::string_view plain, int width);

/// Appends `n` copies of `text`.
void AppendRepeated(std::string& out, std::string_view text, int n);

}  // namespace dovrel::markdown
