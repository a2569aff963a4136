// GFM tables drawn with box-drawing borders. Columns get their natural
// width when the table fits; otherwise the width goes by content (see
// ColumnWidths) and cells wrap inside their column, with a rule between rows
// once a row takes several lines. Where a word would have to break, the
// blanks beside each cell go first (the one after it, then the one before). A table too narrow even for one
// character per column is shown as one "header: value" record per row.

#include <cmark-gfm-core-extensions.h>

#include <algorithm>
#include <numeric>

#include "markdown/blocks.hpp"
#include "markdown/cmark_tree.hpp"
#include "markdown/inlines.hpp"
#include "style/style.hpp"

namespace dovrel::markdown {
namespace {

// The cells' text, all in one styled text (a table is not a text per
// cell), and where each cell lies in it.
struct Grid {
  StyledText text;
  std::vector<std::pair<std::size_t, std::size_t>> cells;  // byte ranges, row by row; row 0 is the header
  std::vector<char> align;                                 // 'l', 'c', 'r' or 0 per column

  std::size_t Rows() const { return align.empty() ? 0 : cells.size() / align.size(); }
  std::size_t Start(std::size_t r, std::size_t c) const { return cells[r * align.size() + c].first; }
  std::string_view Cell(std::size_t r, std::size_t c) const {
    const auto [begin, end] = cells[r * align.size() + c];
    return std::string_view(text.Text()).substr(begin, end - begin);
  }
};

Grid ReadGrid(cmark_node* table, Look base) {
  Grid grid;
  const std::size_t columns = cmark_gfm_extensions_get_table_columns(table);
  const std::uint8_t* align = cmark_gfm_extensions_get_table_alignments(table);
  for (std::size_t c = 0; c < columns; ++c) grid.align.push_back(align != nullptr ? static_cast<char>(align[c]) : 0);
  for (cmark_node* row = cmark_node_first_child(table); row != nullptr; row = cmark_node_next(row)) {
    const bool header = grid.cells.empty();
    const Look look = header ? Look{Color::TableHeader, attr::kBold} : base;
    cmark_node* cell = cmark_node_first_child(row);
    for (std::size_t c = 0; c < columns; ++c) {  // a short row gets empty cells
      const std::size_t begin = grid.text.Text().size();
      if (cell != nullptr) {
        AppendInlines(cell, look, grid.text);
        cell = cmark_node_next(cell);
      }
      grid.cells.emplace_back(begin, grid.text.Text().size());
    }
  }
  return grid;
}

// What a column's cells ask for: their width on one line, their longest
// word (narrower and a word breaks) and their widest character (narrower
// and a character cannot be shown at all).
struct Need {
  int natural = 1;
  int word = 1;
  int glyph = 1;
};

std::vector<Need> Needs(const Grid& grid) {
  std::vector<Need> needs(grid.align.size());
  for (std::size_t r = 0; r < grid.Rows(); ++r) {
    for (std::size_t c = 0; c < needs.size(); ++c) {
      const std::string_view text = grid.Cell(r, c);
      needs[c].natural = std::max(needs[c].natural, CellWidth(text));
      needs[c].word = std::max(needs[c].word, LongestWord(text));
      needs[c].glyph = std::max(needs[c].glyph, WidestCharacter(text));
    }
  }
  return needs;
}

// Raises each column of `widths` towards `want`, the columns that want the
// least extra first, each to at most an even share of what is left; the
// room left over by rounding goes one cell at a time to columns still short.
void Fill(std::vector<int>& widths, const std::vector<int>& want, int& left) {
  std::vector<std::size_t> order(widths.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return want[a] - widths[a] < want[b] - widths[b]; });
  for (std::size_t k = 0; k < order.size() && left > 0; ++k) {
    const std::size_t c = order[k];
    const int share = left / static_cast<int>(order.size() - k);
    const int grant = std::clamp(want[c] - widths[c], 0, std::max(share, 0));
    widths[c] += grant;
    left -= grant;
  }
  for (bool grew = true; grew && left > 0;) {
    grew = false;
    for (const std::size_t c : order) {
      if (left == 0 || widths[c] >= want[c]) continue;
      ++widths[c];
      --left;
      grew = true;
    }
  }
}

// Widths that fit `room`: natural widths when they fit; otherwise every
// column first gets its widest character, then its longest word, then its
// natural width, each step given to the columns that need least first, so
// short columns stay whole and long words break only when they must. A
// squeezed table fills the room. Empty when not even the characters fit.
std::vector<int> ColumnWidths(const std::vector<Need>& needs, int room) {
  std::vector<int> widths, word, natural;
  for (const Need& need : needs) {
    widths.push_back(need.glyph);
    word.push_back(std::max(need.word, need.glyph));
    natural.push_back(std::max(need.natural, need.glyph));
  }
  int left = room - std::accumulate(widths.begin(), widths.end(), 0);
  if (left < 0) return {};
  Fill(widths, word, left);
  Fill(widths, natural, left);
  return widths;
}

// Whether `widths` leave some column narrower than its longest word.
bool BreaksWords(const std::vector<Need>& needs, const std::vector<int>& widths) {
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (widths[c] < std::max(needs[c].word, needs[c].glyph)) return true;
  }
  return false;
}

// Column widths and the blanks beside a cell: one on each side, or fewer
// (one before, then none) where that is what keeps every word whole.
struct Layout {
  std::vector<int> widths;  // empty: not even one character per column fits
  int before = 1;
  int after = 1;
};

Layout Lay(const Grid& grid, int width) {
  const int columns = static_cast<int>(grid.align.size());
  const std::vector<Need> needs = Needs(grid);
  const auto lay = [&](int before, int after) {
    const int room = width - ((before + after + 1) * columns + 1);  // the borders and the blanks
    return Layout{room >= columns ? ColumnWidths(needs, room) : std::vector<int>{}, before, after};
  };
  const Layout padded = lay(1, 1);
  if (padded.widths.empty() || !BreaksWords(needs, padded.widths)) return padded;
  for (const Layout& tighter : {lay(1, 0), lay(0, 0)}) {
    if (!tighter.widths.empty() && !BreaksWords(needs, tighter.widths)) return tighter;
  }
  return padded;
}

}  // namespace

void BlockRenderer::Table(cmark_node* node, const Frame& frame, Lines& out) const {
  const Grid grid = ReadGrid(node, frame.base);
  const int columns = static_cast<int>(grid.align.size());
  const std::size_t rows = grid.Rows();
  if (columns == 0 || rows == 0) return;
  const Look border{Color::TableBorder, 0};

  const Layout layout = Lay(grid, frame.width);
  const std::vector<int>& widths = layout.widths;
  if (widths.empty()) {  // no room for even one character per column: records
    for (std::size_t r = 1; r < rows; ++r) {
      if (r > 1) out.AddBlank();
      for (std::size_t c = 0; c < grid.align.size(); ++c) {
        StyledText& record = FreshText();
        record.Append(grid.Cell(0, c), Look{Color::TableHeader, attr::kBold});
        record.Append(": ", border);
        record.Append(grid.Cell(r, c), frame.base);
        Wrapped(record, frame.width, out);
      }
    }
    return;
  }

  const int table_width =
      std::accumulate(widths.begin(), widths.end(), (layout.before + layout.after + 1) * columns + 1);
  const std::string& open = ink_.Open(border);
  const auto rule = [&](std::string_view left, std::string_view mid, std::string_view right) {
    std::string& line = out.Begin();
    line += open;
    line += ascii_ ? "+" : left;
    for (int c = 0; c < columns; ++c) {
      if (c > 0) line += ascii_ ? "+" : mid;
      AppendRepeated(line, ascii_ ? "-" : "─", widths[static_cast<std::size_t>(c)] + layout.before + layout.after);
    }
    line += ascii_ ? "+" : right;
    if (!open.empty()) line += style::kReset;
    out.End(table_width);
  };
  std::string bar;
  PaintTo(bar, ascii_ ? "|" : "│", border);

  // Every cell's lines in one buffer: cell k (row by row) has the lines
  // from first[k] up to first[k + 1].
  Lines& cell_lines = cell_lines_;
  cell_lines.Clear();
  std::vector<std::size_t> first;
  first.reserve(grid.cells.size() + 1);
  bool tall = false;  // some body row takes several lines
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < grid.align.size(); ++c) {
      first.push_back(cell_lines.Size());
      BreakWords(grid.Cell(r, c), widths[c], spans_);
      grid.text.EmitSpans(spans_, ink_, cell_lines, grid.Start(r, c));
      tall = tall || (r > 0 && cell_lines.Size() - first.back() > 1);
    }
  }
  first.push_back(cell_lines.Size());

  rule("┌", "┬", "┐");
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t row = r * grid.align.size();
    std::size_t height = 1;
    for (std::size_t c = 0; c < grid.align.size(); ++c) height = std::max(height, first[row + c + 1] - first[row + c]);
    for (std::size_t l = 0; l < height; ++l) {
      std::string& line = out.Begin();
      line += bar;
      for (std::size_t c = 0; c < grid.align.size(); ++c) {
        const std::size_t at = first[row + c] + l;
        const bool has = at < first[row + c + 1];
        const int spare = std::max(widths[c] - (has ? cell_lines.Width(at) : 0), 0);
        const int before = grid.align[c] == 'r' ? spare : grid.align[c] == 'c' ? spare / 2 : 0;
        line.append(static_cast<std::size_t>(before + layout.before), ' ');
        if (has) line += cell_lines.Text(at);
        line.append(static_cast<std::size_t>(spare - before + layout.after), ' ');
        line += bar;
      }
      out.End(table_width);
    }
    if (r + 1 < rows && (r == 0 || tall)) rule("├", "┼", "┤");
  }
  rule("└", "┴", "┘");
}

}  // namespace dovrel::markdown
