/*
 * Turns text into wrapped rows of grapheme clusters and maps between byte offsets and screen
 * positions. LayOut splits the text at line breaks, has Segment cut each line into cells, adds a
 * zero-length end-of-line cell and passes the result to WrapRows. Locate and OffsetAt then walk
 * that layout in opposite directions, both relying on the end cell, which leaves no line without a
 * cell or a row. Cell offsets count from the start of their line, so they need the line's start
 * added to become offsets into the text.
 */
#include "widget/layout.hpp"

#include <utf8proc.h>

#include <algorithm>

#include "style/style.hpp"
#include "style/utf8.hpp"

namespace dovrel::widget {
namespace {

// The following byte matters because a combining mark may join the character: "e" followed by
// U+0301 has to go through the full cluster rules.
bool IsPlainAscii(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  const bool next_ascii = i + 1 == s.size() || static_cast<unsigned char>(s[i + 1]) < 0x80;
  return c >= 0x20 && c < 0x7f && next_ascii;
}

// Start of the code point that ends just before `at` (> 0).
std::size_t PreviousCodePoint(std::string_view text, std::size_t at) {
  // Steps back over continuation bytes, but never more than four bytes in all, the longest UTF-8
  // sequence, so a malformed run cannot drag the search further.
  std::size_t i = at - 1;
  while (i > 0 && at - i < 4 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

// Code points no rule joins to a neighbour of the same kind: plain letters,
// digits, ideographs, and pictographs (joined only after a ZWJ, which is
// neither). Marks, joiners, regional indicators, Hangul jamo and prepended
// signs are left out, as the rules join them.
bool NeverJoins(utf8proc_int32_t cp) {
  const int cls = utf8proc_get_property(cp)->boundclass;
  return cls == UTF8PROC_BOUNDCLASS_OTHER || cls == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
}

// Sums the widths of cells [from, to).
int WidthOf(std::span<const Grapheme> cells, std::size_t from, std::size_t to) {
  int w = 0;
  for (std::size_t k = from; k < to; ++k) w += cells[k].width;
  return w;
}

}  // namespace

std::size_t ClusterEnd(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  if (IsPlainAscii(text, at) || text[at] == '\n') return at + 1;
  utf8proc_int32_t prev = 0;
  const std::size_t first = style::DecodeUtf8(text, at, &prev);
  // A byte that does not decode becomes a cluster of its own, so callers still move forward.
  if (first == 0) return at + 1;
  // The state has to last through the whole cluster: whether two regional indicators join depends
  // on how many came before, not on the pair alone.
  utf8proc_int32_t state = 0;
  std::size_t j = at + first;
  while (j < text.size()) {
    utf8proc_int32_t cp = 0;
    const std::size_t n = style::DecodeUtf8(text, j, &cp);
    if (n == 0 || utf8proc_grapheme_break_stateful(prev, cp, &state)) break;
    prev = cp;
    j += n;
  }
  return j;
}

// The result may lie before the nearest boundary. With "ab" and then two regional indicators, a
// start between the indicators passes over both pairs it cannot decide and stops at 1, between "a"
// and "b". An offset inside a code point first falls back to that code point's start.
std::size_t BoundaryAtOrBefore(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  while (at > 0 && at < text.size()) {
    const std::size_t before = PreviousCodePoint(text, at);
    if (text[before] == '\n' || text[at] == '\n') return at;
    if (static_cast<unsigned char>(text[before]) < 0x80 && static_cast<unsigned char>(text[at]) < 0x80 &&
        text[before] != '\r') {
      return at;
    }
    utf8proc_int32_t left = 0;
    utf8proc_int32_t right = 0;
    if (style::DecodeUtf8(text, before, &left) > 0 && style::DecodeUtf8(text, at, &right) > 0 && NeverJoins(left) &&
        NeverJoins(right)) {
      return at;
    }
    at = before;
  }
  return at;
}

// The no-break space U+00A0 is not listed, so a row does not break after it.
bool IsBlank(char32_t cp) { return cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\u3000'; }

std::vector<Grapheme> Segment(std::string_view line) {
  std::vector<Grapheme> cells;
  cells.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    if (IsPlainAscii(line, i)) {
      cells.push_back({i, i + 1, 1, line[i] == ' '});
      ++i;
      continue;
    }
    const std::size_t end = ClusterEnd(line, i);
    utf8proc_int32_t cp = 0;
    style::DecodeUtf8(line, i, &cp);
    const std::string_view bytes = line.substr(i, end - i);
    // A tab has the same width wherever it stands; it does not stretch to a tab stop.
    const int width = cp == '\t' ? kTabWidth : style::StringWidth(bytes);
    cells.push_back({i, end, width, IsBlank(static_cast<char32_t>(cp))});
    i = end;
  }
  return cells;
}

std::string CleanText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    utf8proc_int32_t cp = 0;
    const std::size_t n = style::DecodeUtf8(text, i, &cp);
    if (n == 0) {
      ++i;
      continue;
    }
    if (cp == '\r') {
      // A CR LF pair keeps only its LF; a lone CR (what many terminals send
      // for a pasted line break) becomes one.
      if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
    } else if (cp == '\n' || cp == '\t' || !(cp < 0x20 || (cp >= 0x7f && cp < 0xa0))) {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

// Counts the bytes that are not UTF-8 continuation bytes, so a two-byte "é" counts once.
std::size_t CodePoints(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The rows cover the cells in order without gaps. Each pass either takes a cell or closes a row
// that is not empty, so the loop ends. At width 5, "hello world" with its end cell gives [0, 6)
// and [6, 12): the blank and the end cell each hang past a full row.
std::vector<Row> WrapRows(std::span<const Grapheme> cells, int width) {
  width = std::max(width, 1);
  std::vector<Row> rows;
  std::size_t start = 0;
  std::size_t brk = 0;  // a break opportunity after a blank in the current row
  int used = 0;
  std::size_t i = 0;
  while (i < cells.size()) {
    const Grapheme& c = cells[i];
    const bool end_cell = i + 1 == cells.size();
    if (used + c.width <= width) {
      used += c.width;
      ++i;
      if (c.space) brk = i;
    } else if ((c.space || end_cell) && c.width == 1) {
      rows.push_back({start, i + 1});  // hangs in the spare cell
      start = ++i;
      used = 0;
      brk = 0;
    } else if (brk > start) {
      // The cells after the blank carry over to the new row and cell i is tried again. At width 5,
      // "ab cdef" overflows at "e": the row [0, 3) closes and the next begins with "cd", two cells
      // used.
      rows.push_back({start, brk});
      used = WidthOf(cells, brk, i);
      start = brk;
      brk = 0;
    } else if (i == start) {
      rows.push_back({start, i + 1});  // wider than a whole row: alone, clipped when drawn
      start = ++i;
      used = 0;
    } else {
      // No blank to break after, so a long word is cut here and cell i opens the next row.
      rows.push_back({start, i});
      start = i;
      used = 0;
    }
  }
  if (start < cells.size()) rows.push_back({start, cells.size()});
  return rows;
}

Layout LayOut(std::string_view text, int width) {
  Layout layout;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    LaidLine line;
    line.start = start;
    line.cells = Segment(text.substr(start, end - start));
    // Gives an empty line something to wrap, and the cursor a place after the last character.
    line.cells.push_back({end - start, end - start, 1, false});
    line.rows = WrapRows(line.cells, width);
    layout.row_count += static_cast<int>(line.rows.size());
    layout.lines.push_back(std::move(line));
    if (nl == std::string_view::npos) return layout;
    start = nl + 1;
  }
}

Spot Locate(const Layout& layout, std::size_t offset) {
  Spot spot;
  for (std::size_t l = 0; l < layout.lines.size(); ++l) {
    const LaidLine& line = layout.lines[l];
    const std::size_t line_end = line.start + line.cells.back().begin;
    // An offset on the line break itself belongs to the line it ends: in "ab\ncd", 2 is the end of
    // the first line and 3 the start of the second.
    if (offset > line_end && l + 1 < layout.lines.size()) {
      spot.row += static_cast<int>(line.rows.size());
      continue;
    }
    const std::size_t rel = std::min(offset, line_end) - line.start;
    spot.line = l;
    for (const Row& r : line.rows) {
      // An offset at a soft wrap goes to the start of the next row, not the end of this one. The
      // end cell has no bytes and so fails the first test; the second catches it on the line's
      // last row.
      if (rel < line.cells[r.last - 1].end || r.last == line.cells.size()) {
        for (std::size_t k = r.first; k < r.last; ++k) {
          if (line.cells[k].begin >= rel) {
            spot.cell = k;
            break;
          }
          spot.column += line.cells[k].width;
        }
        return spot;
      }
      ++spot.row;
    }
  }
  return spot;
}

std::size_t OffsetAt(const Layout& layout, int row, int column) {
  for (const LaidLine& line : layout.lines) {
    const int n = static_cast<int>(line.rows.size());
    if (row >= n) {
      row -= n;
      continue;
    }
    const Row& r = line.rows[static_cast<std::size_t>(row)];
    int x = 0;
    for (std::size_t k = r.first; k < r.last; ++k) {
      x += line.cells[k].width;
      if (column < x) return line.start + line.cells[k].begin;
    }
    // Past the row's width the cursor lands on the last cell. On a wrapped row that is before its
    // last character, since the offset after it belongs to the next row.
    return line.start + line.cells[r.last - 1].begin;
  }
  // A row below the last one gives the end of the text.
  const LaidLine& last = layout.lines.back();
  return last.start + last.cells.back().begin;
}

}  // namespace dovrel::widget
