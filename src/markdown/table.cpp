// GFM tables drawn with box-drawing borders. Columns get their natural
// width when the table fits; otherwise narrow columns keep theirs and the
// wide ones share what is left, their cells wrapping inside. A table too
// narrow even for that is shown as one "header: value" record per row.

#include <cmark-gfm-core-extensions.h>

#include <algorithm>
#include <numeric>

#include "markdown/blocks.hpp"
#include "markdown/cmark_tree.hpp"
#include "markdown/inlines.hpp"

namespace dovrel::markdown {
namespace {

struct Grid {
  std::vector<std::vector<StyledText>> rows;  // rows[0] is the header
  std::vector<char> align;                    // 'l', 'c', 'r' or 0 per column
};

Grid ReadGrid(cmark_node* table, Look base) {
  Grid grid;
  const std::size_t columns = cmark_gfm_extensions_get_table_columns(table);
  const std::uint8_t* align = cmark_gfm_extensions_get_table_alignments(table);
  for (std::size_t c = 0; c < columns; ++c) grid.align.push_back(align != nullptr ? static_cast<char>(align[c]) : 0);
  for (cmark_node* row = cmark_node_first_child(table); row != nullptr; row = cmark_node_next(row)) {
    const bool header = grid.rows.empty();
    const Look look = header ? Look{Color::TableHeader, attr::kBold} : base;
    std::vector<StyledText> cells(columns);
    std::size_t c = 0;
    for (cmark_node* cell = cmark_node_first_child(row); cell != nullptr && c < columns;
         cell = cmark_node_next(cell), ++c) {
      AppendInlines(cell, look, cells[c]);
    }
    grid.rows.push_back(std::move(cells));
  }
  return grid;
}

// Natural widths when they fit in `room`; otherwise columns narrower than an
// even share keep their width and the rest split what remains.
std::vector<int> ColumnWidths(const Grid& grid, int room) {
  const std::size_t columns = grid.align.size();
  std::vector<int> natural(columns, 1);
  for (const auto& row : grid.rows) {
    for (std::size_t c = 0; c < columns; ++c) natural[c] = std::max(natural[c], CellWidth(row[c].Text()));
  }
  if (std::accumulate(natural.begin(), natural.end(), 0) <= room) return natural;
  std::vector<std::size_t> order(columns);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return natural[a] < natural[b]; });
  std::vector<int> widths(columns, 1);
  int left = room;
  for (std::size_t k = 0; k < columns; ++k) {
    const int share = left / static_cast<int>(columns - k);
    widths[order[k]] = std::max(1, std::min(natural[order[k]], share));
    left -= widths[order[k]];
  }
  return widths;
}

}  // namespace

void BlockRenderer::Table(cmark_node* node, const Frame& frame, Lines& out) const {
  const Grid grid = ReadGrid(node, frame.base);
  const int columns = static_cast<int>(grid.align.size());
  const int room = frame.width - (3 * columns + 1);  // "│ " before each cell, " │" after the last
  if (columns == 0 || grid.rows.empty()) return;
  const Look border{Color::TableBorder, 0};

  if (room < columns) {  // no room for even one cell per column: records
    for (std::size_t r = 1; r < grid.rows.size(); ++r) {
      if (r > 1) out.emplace_back();
      for (std::size_t c = 0; c < grid.align.size(); ++c) {
        StyledText record;
        record.Append(grid.rows[0][c].Text(), Look{Color::TableHeader, attr::kBold});
        record.Append(": ", border);
        record.Append(grid.rows[r][c].Text(), frame.base);
        Wrapped(record, frame.width, out);
      }
    }
    return;
  }

  const std::vector<int> widths = ColumnWidths(grid, room);
  const int table_width = std::accumulate(widths.begin(), widths.end(), 3 * columns + 1);
  const auto rule = [&](std::string_view left, std::string_view mid, std::string_view right) {
    std::string line(left);
    for (int c = 0; c < columns; ++c) {
      if (c > 0) line += mid;
      AppendRepeated(line, "─", widths[static_cast<std::size_t>(c)] + 2);
    }
    line += right;
    out.push_back(Line{Paint(line, border), table_width});
  };
  const std::string bar = Paint("│", border);

  rule("┌", "┬", "┐");
  for (std::size_t r = 0; r < grid.rows.size(); ++r) {
    std::vector<Lines> cells;
    std::size_t height = 1;
    for (std::size_t c = 0; c < grid.align.size(); ++c) {
      const StyledText& cell = grid.rows[r][c];
      cells.push_back(cell.EmitSpans(BreakWords(cell.Text(), widths[c]), ink_));
      height = std::max(height, cells.back().size());
    }
    for (std::size_t l = 0; l < height; ++l) {
      std::string line = bar;
      for (std::size_t c = 0; c < grid.align.size(); ++c) {
        const Line empty;
        const Line& part = l < cells[c].size() ? cells[c][l] : empty;
        const int pad = std::max(widths[c] - part.width, 0);
        const int before = grid.align[c] == 'r' ? pad : grid.align[c] == 'c' ? pad / 2 : 0;
        line.append(static_cast<std::size_t>(before) + 1, ' ');
        line += part.text;
        line.append(static_cast<std::size_t>(pad - before) + 1, ' ');
        line += bar;
      }
      out.push_back(Line{std::move(line), table_width});
    }
    if (r == 0 && grid.rows.size() > 1) rule("├", "┼", "┤");
  }
  rule("└", "┴", "┘");
}

}  // namespace dovrel::markdown
