#include "runtime/renderer.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "runtime/program.hpp"
#include "style/style.hpp"

namespace dovrel::runtime {
namespace {

constexpr std::string_view kEraseLine = "\x1b[K";
constexpr std::string_view kEraseBelow = "\x1b[J";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
// Auto-wrap (DECAWM). Region lines are written with it off: a frame that
// was made for the old width and reaches a terminal that narrowed already
// keeps one row per line, so its relative moves still add up.
constexpr std::string_view kWrapOff = "\x1b[?7l";
constexpr std::string_view kWrapOn = "\x1b[?7h";

void CursorUp(std::string& out, int rows) {
  if (rows == 1) {
    out += "\x1b[A";
  } else if (rows > 1) {
    out += fmt::format("\x1b[{}A", rows);
  }
}

// Moves down over rows the region already has (no scrolling needed).
void CursorDown(std::string& out, int rows) {
  if (rows == 1) {
    out += "\x1b[B";
  } else if (rows > 1) {
    out += fmt::format("\x1b[{}B", rows);
  }
}

Lines SplitLines(std::string_view text) {
  Lines lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Styling that a line leaves switched on would colour the erased rest of the
// row and the next line, so a styled line always ends with a reset.
void AppendStyled(std::string& out, std::string_view line) {
  out += line;
  if (line.find('\x1b') != std::string_view::npos && !line.ends_with(style::kReset) && !line.ends_with("\x1b[m")) {
    out += style::kReset;
  }
}

// Rows a line takes: region lines are clipped to one row; printed lines may
// wrap in the terminal.
int RowsOf(std::string_view line, int width) {
  int cells = style::StringWidth(line);
  return (width > 0 && cells > width) ? (cells + width - 1) / width : 1;
}

// Writes a line at the cursor (column 0), first erasing the row: erasing
// after the text would leave tmux believing the row still holds the old,
// longer content, which it re-flows into blank rows when the window narrows.
// A printed line that wraps also gets the rest of its last row erased
// (unless it ends exactly at the margin, where an erase would eat the last
// cell).
void WriteLine(std::string& out, std::string_view line, int width) {
  out += kEraseLine;
  AppendStyled(out, line);
  int cells = style::StringWidth(line);
  if (width > 0 && cells > width && cells % width != 0) out += kEraseLine;
}

// Clears the rows from the cursor's row down, the cursor being at column 0
// of the row `row` below the region's top. Erasing the whole screen from its
// home position would make tmux (scroll-on-clear) copy the screen into the
// scroll-back, so the row the cursor is on is erased on its own when it may
// be the screen's first.
void EraseFrom(std::string& out, int row, int rows_left) {
  if (rows_left <= 0) return;
  if (row > 0) {
    out += kEraseBelow;
    return;
  }
  out += kEraseLine;
  if (rows_left > 1) {
    out += "\n";
    out += kEraseBelow;
    out += "\x1b[A";
  }
}

// Redraws the region from its first row: the cursor stands `rows_up` rows
// below it, and the old region took `old_rows` rows. Printed text goes first
// and scrolls into the scroll-back.
std::string RepaintInline(int rows_up, int old_rows, const Lines& next, int width, const Lines& printed) {
  std::string out = "\r";
  CursorUp(out, rows_up);
  int rows = 0;                          // rows written so far
  if (!printed.empty()) out += kWrapOn;  // printed lines wrap in the terminal
  for (const std::string& block : printed) {
    for (const std::string& line : SplitLines(block)) {
      WriteLine(out, line, width);
      out += "\r\n";
      rows += RowsOf(line, width);
    }
  }
  if (!printed.empty()) out += kWrapOff;
  if (next.empty()) {
    EraseFrom(out, rows, old_rows - rows);
    return out;
  }
  for (size_t i = 0; i < next.size(); ++i) {
    if (i > 0) out += "\r\n";
    WriteLine(out, next[i], width);
  }
  rows += static_cast<int>(next.size());
  if (old_rows > rows) {  // old rows remain below the new last line
    out += "\r\n";
    EraseFrom(out, rows, old_rows - rows);
    out += "\x1b[A";
  }
  out += "\r";
  return out;
}

// Rewrites only the lines that differ. `row` is the cursor's row counted from
// the region's top; moving down uses line feeds so that new rows scroll in at
// the bottom of the screen.
std::string PatchInline(const Lines& shown, const Lines& next, int width) {
  const int n = static_cast<int>(shown.size());
  const int m = static_cast<int>(next.size());
  int first = 0;
  while (first < n && first < m && shown[first] == next[first]) ++first;

  std::string out;
  int row = std::max(n - 1, 0);
  bool col0 = true;
  auto down_to = [&](int target) {
    int rows = target - row;
    if (rows <= 0) return;
    if (!col0) out += "\r";
    col0 = true;
    if (target < n && rows > 3) {
      out += fmt::format("\x1b[{}B", rows);  // existing rows: no scrolling needed
    } else {
      out.append(static_cast<size_t>(rows), '\n');
    }
    row = target;
  };

  if (first < row) {
    CursorUp(out, row - first);
    row = first;
  }
  for (int i = first; i < m; ++i) {
    if (i < n && shown[i] == next[i]) continue;
    down_to(i);
    WriteLine(out, next[i], width);
    col0 = false;
  }
  if (m < n) {
    down_to(m);
    if (!col0) out += "\r";
    col0 = true;
    EraseFrom(out, m, n - m);
    if (m > 0) out += "\x1b[A";
  } else {
    down_to(m - 1);
  }
  if (!col0) out += "\r";
  return out;
}

// A tab moves the terminal's cursor to the next multiple of 8 columns, which
// width measuring cannot know; spaces keep the line's width exact.
std::string ExpandTabs(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (c == '\t') {
      out.append(static_cast<size_t>(8 - style::StringWidth(out) % 8), ' ');
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string EraseRows(int rows) {
  std::string out;
  EraseFrom(out, 0, rows);
  return out;
}

Lines FrameLines(std::string_view view, int width, int height, bool keep_bottom) {
  if (view.empty()) return {};
  if (view.back() == '\n') view.remove_suffix(1);
  Lines lines = SplitLines(view);
  if (height > 0 && static_cast<int>(lines.size()) > height) {
    auto cut = static_cast<std::ptrdiff_t>(lines.size()) - height;
    if (keep_bottom) {
      lines.erase(lines.begin(), lines.begin() + cut);
    } else {
      lines.erase(lines.end() - cut, lines.end());
    }
  }
  for (std::string& line : lines) {
    if (line.find('\t') != std::string::npos) line = ExpandTabs(line);
    if (width > 0 && style::StringWidth(line) > width) line = style::Truncate(line, width);
  }
  return lines;
}

std::optional<Spot> TakeCursor(Lines& lines) {
  std::optional<Spot> found;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    for (size_t at = line.find(kCursorMark); at != std::string::npos; at = line.find(kCursorMark, at)) {
      if (!found) found = Spot{static_cast<int>(i), style::StringWidth(std::string_view(line).substr(0, at))};
      line.erase(at, kCursorMark.size());
    }
  }
  return found;
}

Placement LocateRegion(const Lines& shown, int old_width, Spot rest, int new_width, int new_height,
                       std::optional<int> row_before, std::optional<int> row_after, bool parks_cursor) {
  const int n = static_cast<int>(shown.size());
  const Placement flat{rest.row, n};
  if (n == 0 || new_width <= 0 || new_width >= old_width) return flat;
  Placement flowed{rest.col / new_width, 0};
  for (int i = 0; i < n; ++i) {
    const int rows = RowsOf(shown[static_cast<size_t>(i)], new_width);
    if (i < rest.row) flowed.rows_above += rows;
    flowed.rows += rows;
  }
  // kitty always re-flows, and its parked cursor on the last row looks the
  // same before and after: only elsewhere does an unmoved cursor mean cut lines.
  const bool reflowed =
      row_after && (parks_cursor || (row_before && *row_after != std::min(*row_before, std::max(new_height, 1))));
  Placement p{reflowed ? flowed.rows_above : flat.rows_above, flowed.rows};
  const int lowest_top = new_height - flowed.rows + 1;  // where a region ending on the last row starts
  if (parks_cursor && reflowed && *row_after - p.rows_above > lowest_top) {
    // Counted from kitty's cursor the region would reach below the screen:
    // kitty scrolled the grown rows up but kept the cursor's row (or parked
    // it on the last one). Nothing lies below the region, so it ends on the
    // last row.
    p.rows_above = *row_after - lowest_top;
  }
  if (row_after && p.rows_above > *row_after - 1) {
    // The region's top went into the scroll-back, out of reach of the cursor.
    p.rows -= p.rows_above - (*row_after - 1);
    p.rows_above = *row_after - 1;
  }
  return p;
}

std::string InlineDiff(const Lines& shown, const Lines& next, int width, const Lines& printed, bool repaint,
                       std::optional<Placement> moved) {
  if (moved) return RepaintInline(moved->rows_above, moved->rows, next, width, printed);
  const int n = static_cast<int>(shown.size());
  if (repaint || !printed.empty()) return RepaintInline(std::max(n - 1, 0), n, next, width, printed);
  if (shown == next) return "";
  return PatchInline(shown, next, width);
}

std::string ScreenDiff(const Lines& shown, const Lines& next, int width, bool repaint) {
  std::string out;
  if (repaint) {
    out += "\x1b[H\x1b[2J";
    for (size_t i = 0; i < next.size(); ++i) {
      if (i > 0) out += "\r\n";
      AppendStyled(out, next[i]);
    }
    return out;
  }
  for (size_t i = 0; i < next.size(); ++i) {
    if (i < shown.size() && shown[i] == next[i]) continue;
    out += fmt::format("\x1b[{};1H", i + 1);
    WriteLine(out, next[i], width);
  }
  if (next.size() < shown.size()) {
    out += fmt::format("\x1b[{};1H", next.size() + 1);
    out += kEraseBelow;
  }
  return out;
}

std::string Renderer::Begin() const {
  if (plain_) return {};
  std::string out = alt_screen_ ? "\x1b[?1049h\x1b[H\x1b[2J" : "";
  out += kHideCursor;
  out += "\x1b[?2004h";
  if (report_focus_) out += "\x1b[?1004h";
  return out;
}

std::string Renderer::Restore() const {
  if (plain_) return {};
  std::string out = report_focus_ ? "\x1b[?1004l" : "";
  out += "\x1b[?2004l";
  out += kWrapOn;
  out += kShowCursor;
  if (alt_screen_) out += "\x1b[?1049l";
  return out;
}

void Renderer::Resize(int width, int height) {
  if (alt_screen_ && (width != width_ || height != height_)) repaint_ = true;
  if (plain_) plain_->Resize(width);
  width_ = width;
  height_ = height;
}

void Renderer::Locate(std::optional<int> row_before, std::optional<int> row_after) {
  if (alt_screen_) return;
  moved_ = LocateRegion(shown_, shown_width_, Rest(), width_, height_, row_before, row_after, parks_cursor_);
  // Where the region landed is known for sure only from a report after the
  // frame that redraws it: a terminal still busy resizing may have answered
  // early. Until then no blank rows are put above it, which would land on
  // rows of the scroll-back if the guess were high.
  top_.reset();
}

void Renderer::Anchor(int cursor_row) {
  if (alt_screen_ || shown_.empty()) return;
  top_ = std::max(cursor_row - Rest().row, 1);
  if (*top_ + static_cast<int>(shown_.size()) - 1 >= height_) bottomed_ = true;
}

std::optional<int> Renderer::RestRow() const {
  if (alt_screen_ || !top_) return std::nullopt;
  return *top_ + Rest().row;
}

bool Renderer::Floating() const {
  return !alt_screen_ && bottomed_ && top_ && *top_ + static_cast<int>(shown_.size()) - 1 < height_;
}

int Renderer::PadRows(int content_rows) {
  if (alt_screen_ || !top_) return 0;
  int printed_rows = 0;
  for (const std::string& block : printed_) {
    for (const std::string& line : SplitLines(block)) printed_rows += RowsOf(line, width_);
  }
  int top = *top_ + printed_rows;
  const int pad = bottomed_ ? std::max(height_ - top + 1 - content_rows, 0) : 0;
  const int rows = content_rows + pad;
  if (top + rows - 1 >= height_) {  // at the bottom, or scrolled there
    top = std::min(top, height_ - rows + 1);
    bottomed_ = true;
  }
  top_ = std::max(top, 1);
  return pad;
}

void Renderer::Print(std::string_view text) {
  if (plain_) {
    plain_->Print(text);
  } else if (!alt_screen_) {
    printed_.emplace_back(text);
  }
}

// Without a cursor to show, the cursor rests on the region's first row: a
// terminal that re-flows moves it with that row's start, so the region's top
// is found on any terminal (a rest further down is ambiguous where only the
// lines above it re-flow and the screen scrolled to make room).
Spot Renderer::Rest() const { return cursor_ ? *cursor_ : Spot{0, 0}; }

std::string Renderer::Render(std::string_view view) {
  if (plain_) return plain_->Render(view);
  Lines next = FrameLines(view, width_, height_, !alt_screen_);
  std::optional<Spot> spot = TakeCursor(next);
  if (!next.empty()) {
    const int pad = PadRows(static_cast<int>(next.size()));
    next.insert(next.begin(), static_cast<size_t>(pad), std::string());
    if (spot) spot->row += pad;
  } else {
    top_.reset();
  }
  std::string body;
  if (alt_screen_) {
    body = ScreenDiff(shown_, next, width_, repaint_);
  } else {
    if (!moved_ && shown_width_ != width_ && !shown_.empty()) Locate(std::nullopt, std::nullopt);
    body = InlineDiff(shown_, next, width_, printed_, repaint_, moved_);
  }
  std::string out;
  if (!body.empty() || spot != cursor_) {
    out = kSyncOn;
    if (cursor_) out += kHideCursor;
    if (!alt_screen_) out += kWrapOff;
    if (!alt_screen_ && !moved_) {
      // From where the cursor rests to the last line, where the diff starts.
      Spot rest = Rest();
      if (rest.col > 0) out += "\r";
      CursorDown(out, static_cast<int>(shown_.size()) - 1 - rest.row);
    }
    out += body;
    if (spot) {
      if (alt_screen_) {
        out += fmt::format("\x1b[{};{}H", spot->row + 1, spot->col + 1);
      } else {
        CursorUp(out, static_cast<int>(next.size()) - 1 - spot->row);
        if (spot->col > 0) out += fmt::format("\x1b[{}C", spot->col);
      }
      out += kShowCursor;
    } else if (!alt_screen_) {
      CursorUp(out, static_cast<int>(next.size()) - 1);
    }
    if (!alt_screen_) out += kWrapOn;
    out += kSyncOff;
  }
  shown_ = std::move(next);
  shown_width_ = width_;
  cursor_ = spot;
  printed_.clear();
  repaint_ = false;
  moved_.reset();
  return out;
}

std::string Renderer::Clear() const {
  if (plain_) return plain_->Clear();
  if (alt_screen_ || shown_.empty()) return "";
  std::string out = "\r";
  CursorUp(out, Rest().row);
  EraseFrom(out, 0, static_cast<int>(shown_.size()));
  return out;
}

std::string Renderer::Finish() {
  if (plain_) return plain_->Finish();
  std::string out = Clear();
  if (!out.empty())
    out = std::string(kSyncOn) + (cursor_ ? std::string(kHideCursor) : "") + out + std::string(kSyncOff);
  shown_.clear();
  cursor_.reset();
  return out;
}

}  // namespace dovrel::runtime
