// How the input's text breaks into what the user sees: grapheme clusters
// (the unit the cursor steps over), their display widths, and the rows a
// line takes once it is soft-wrapped to the text area's width.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::widget {

/// Cells a tab takes on screen; it is drawn as that many blanks.
inline constexpr int kTabWidth = 4;

/// One grapheme cluster of a line, by byte offsets into that line.
struct Grapheme {
  std::size_t begin = 0;
  std::size_t end = 0;
  int width = 0;       // display cells
  bool space = false;  // a blank the wrapper may break after
};

/// The grapheme clusters of `line` (no line breaks inside), left to right.
std::vector<Grapheme> Segment(std::string_view line);

/// End of the grapheme cluster that starts at `at` (a cluster boundary) in
/// `text`; a line break is a cluster of its own. Looks at that cluster only.
std::size_t ClusterEnd(std::string_view text, std::size_t at);

/// A cluster boundary at or before `at` found by looking back only as far
/// as the nearest pair of code points that never join (two ASCII
/// characters, a line break, two letters or pictographs), so finding
/// boundaries near an edit costs the same on a line of any length.
std::size_t BoundaryAtOrBefore(std::string_view text, std::size_t at);

/// True for the code points word motions and wrapping treat as blanks.
bool IsBlank(char32_t cp);

/// Text as the input accepts it: "\r\n" and lone "\r" become "\n"; other
/// control characters (C0 except "\n" and "\t", DEL, C1) and bytes that are
/// not UTF-8 are dropped, so nothing stored can steer the terminal.
std::string CleanText(std::string_view text);

/// Number of Unicode code points in `text` (the unit of the character limit).
std::size_t CodePoints(std::string_view text);

/// One visual row: cells [first, last) of a laid-out line.
struct Row {
  std::size_t first = 0;
  std::size_t last = 0;
};

/// Breaks `cells` into rows of at most `width` cells, preferring to break
/// after a blank. The last element of `cells` must be the end-of-line cell
/// (where a cursor after the last character stands). A blank or that
/// end-of-line cell that arrives at a full row may hang one cell past
/// `width`, so a line that exactly fills its row does not grow a row just for
/// the cursor, and a row never starts with the blank it broke at.
std::vector<Row> WrapRows(std::span<const Grapheme> cells, int width);

/// One logical line laid out: its cells (plus the end-of-line cell) and rows.
struct LaidLine {
  std::size_t start = 0;  // byte offset of the line in the whole text
  std::vector<Grapheme> cells;
  std::vector<Row> rows;
};

/// The whole text laid out at one text-area width.
struct Layout {
  std::vector<LaidLine> lines;
  int row_count = 0;
};

Layout LayOut(std::string_view text, int width);

/// Where a byte offset appears on screen.
struct Spot {
  std::size_t line = 0;  // index into Layout::lines
  std::size_t cell = 0;  // index into that line's cells
  int row = 0;           // visual row over the whole text
  int column = 0;        // display column within that row
};

/// The spot of `offset`, which must be at a grapheme boundary.
Spot Locate(const Layout& layout, std::size_t offset);

/// The byte offset that a cursor moving onto visual `row` at display
/// `column` lands on: the cluster covering that column, else the row's last.
std::size_t OffsetAt(const Layout& layout, int row, int column);

}  // namespace dovrel::widget
