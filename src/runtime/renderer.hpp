// Turns successive views into terminal output. Two layouts:
//
// Inline: the live region occupies the last lines of the normal buffer,
// starting where the cursor stood when the program began. Text printed above
// is written where the region starts and scrolls into the scroll-back; the
// region is redrawn below it. Between frames the terminal's cursor rests
// where the view placed `kCursorMark` (shown, so the terminal blinks it), or,
// hidden, at column 0 of the region's first line.
//
// Alternate screen: the view is painted from the top-left corner with
// absolute cursor moves.
//
// Plain: output is only appended, no escape sequence of its own written and
// no terminal mode set (append_only.hpp).
//
// Every line is clipped to the terminal width, so a line is one screen row
// and the region's height is known. Only lines that changed are rewritten;
// an unchanged view writes nothing at all. Each frame is wrapped in
// synchronized output (DEC mode 2026), so terminals that know it never show
// half a frame. The diff functions are pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/append_only.hpp"

namespace dovrel::runtime {

using Lines = std::vector<std::string>;

/// Synchronized output (DEC mode 2026): a terminal that knows it shows what
/// is written between the two once it is complete.
inline constexpr std::string_view kSyncOn = "\x1b[?2026h";
inline constexpr std::string_view kSyncOff = "\x1b[?2026l";

/// A cell of the live region: a line of the view and a column in cells.
struct Spot {
  int row = 0;
  int col = 0;
  friend bool operator==(const Spot&, const Spot&) = default;
};

/// Splits a view into screen lines: "\r" before "\n" is dropped, a final
/// line break ends the last line (it does not add an empty one), tabs become
/// spaces up to the next multiple of 8 columns, every line is clipped to
/// `width` cells (0 = no limit), and at most `height` lines are kept
/// (0 = no limit): the last ones when `keep_bottom`, else the first.
Lines FrameLines(std::string_view view, int width, int height, bool keep_bottom);

/// Output erasing `rows` rows from the cursor's row (the cursor at column 0)
/// down, the cursor staying. Safe where that row may be the screen's first:
/// erasing the screen from its home position makes tmux copy the screen
/// into its scroll-back.
std::string EraseRows(int rows);

/// Removes every cursor mark from `lines`; the first one's place, if any.
std::optional<Spot> TakeCursor(Lines& lines);

/// Where the inline region stands around the cursor after a resize.
struct Placement {
  /// Screen rows between the region's first row and the cursor's row.
  int rows_above = 0;
  /// Screen rows to erase from the region's first row (at least those it occupies).
  int rows = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};

/// Finds the region `shown` (drawn at `old_width`, the cursor resting at
/// `rest`) after the terminal became `new_width` x `new_height`. Terminals
/// differ: some re-flow every line wider than the new width onto several
/// rows (tmux, most modern ones), others cut it (xterm). Where the two would
/// place the region differently, the cursor's screen row reported just
/// before and just after the resize (1-based) tells them apart: a terminal
/// that does not re-flow keeps the cursor's row unless the screen got too
/// short for it. Without both reports nothing is assumed to have re-flowed,
/// so no line above the region can be taken for part of it. A terminal that
/// `parks_cursor` (kitty) always re-flows, and when re-flowed rows push the
/// screen up it keeps its cursor's row number (or parks it on the last row)
/// instead of its cell: a region that would then reach below the screen
/// ends on the last row. (tmux keeps the cursor with its cell and drops the
/// rows that no longer fit below it.) The rows to
/// erase are always the re-flowed count: nothing of the terminal's lies
/// below the region, so erasing too many costs nothing, too few leaves debris.
Placement LocateRegion(const Lines& shown, int old_width, Spot rest, int new_width, int new_height,
                       std::optional<int> row_before, std::optional<int> row_after, bool parks_cursor);

/// Output that turns the inline region `shown` into `next` at `width` after
/// writing `printed` above it, the cursor standing at column 0 of the
/// region's last line before and after. Any printed text or `repaint`
/// redraws the whole region; so does `moved`, which says where the region
/// stands around the cursor instead (after a resize).
std::string InlineDiff(const Lines& shown, const Lines& next, int width, const Lines& printed, bool repaint = false,
                       std::optional<Placement> moved = std::nullopt);

/// Output that turns the alternate screen showing `shown` into `next`;
/// `repaint` clears the screen and draws every line.
std::string ScreenDiff(const Lines& shown, const Lines& next, int width, bool repaint);

class Renderer {
 public:
  /// `parks_cursor`: the terminal leaves its cursor on the last row when it
  /// re-flows rows into its scroll-back (see LocateRegion).
  explicit Renderer(bool alt_screen, bool report_focus = false, bool parks_cursor = false)
      : alt_screen_(alt_screen), report_focus_(report_focus), parks_cursor_(parks_cursor) {}
  /// The plain layout.
  struct PlainLayout {};
  explicit Renderer(PlainLayout)
      : alt_screen_(false), report_focus_(false), parks_cursor_(false), plain_(AppendOnly{}) {}

  /// Only appends: the cursor is never moved, asked for or hidden.
  bool Plain() const { return plain_.has_value(); }

  /// Sequences for the start of a program: alternate screen, hidden cursor,
  /// bracketed paste, focus reports when asked for.
  std::string Begin() const;
  /// Sequences undoing Begin. Inline, the cursor is left where it stands:
  /// after Clear() that is the first row of the region just erased.
  std::string Restore() const;

  void Resize(int width, int height);
  /// After a resize: the cursor's screen rows reported just before and just
  /// after it (1-based; empty when unknown), used to find the region.
  void Locate(std::optional<int> row_before, std::optional<int> row_after);
  /// The cursor's screen row (1-based) reported after the last frame: where
  /// the region stands. Once the region has reached the screen's last row,
  /// a region that shrinks keeps its bottom there (blank rows above it, which
  /// the next printed text fills), so the input never floats mid-screen.
  void Anchor(int cursor_row);
  /// The screen row (1-based) the cursor rests on, as far as the frames
  /// since the last report tell; empty when unknown.
  std::optional<int> RestRow() const;
  /// The region has been at the bottom and stands above it now: the next
  /// frame moves it back down.
  bool Floating() const;
  /// Queues text to print above the live region (dropped on the alternate screen).
  void Print(std::string_view text);
  /// The output bringing the terminal to `view`; empty when nothing changed.
  std::string Render(std::string_view view);
  /// Forgets what is on screen: the next Render redraws every line.
  void Invalidate() { repaint_ = true; }
  /// Output erasing the inline region from where the cursor rests, leaving
  /// the cursor at column 0 of the region's first row; empty when there is
  /// no region. What a signal handler writes before Restore().
  std::string Clear() const;
  /// Clear() as the last frame of an inline run: the region is gone after it.
  std::string Finish();

  int Width() const { return width_; }
  int Height() const { return height_; }
  const Lines& Shown() const { return shown_; }
  /// Where the terminal's cursor is shown, if it is.
  std::optional<Spot> Cursor() const { return cursor_; }

 private:
  Spot Rest() const;
  // Blank rows to put above `content_rows` of region so that it keeps to the
  // bottom; moves top_ on to where the frame leaves the region.
  int PadRows(int content_rows);

  bool alt_screen_;
  bool report_focus_;
  bool parks_cursor_;
  int width_ = 0;
  int height_ = 0;
  int shown_width_ = 0;
  Lines shown_;
  Lines printed_;
  bool repaint_ = true;
  std::optional<Spot> cursor_;
  std::optional<Placement> moved_;
  std::optional<int> top_;  // screen row of the region's first row (1-based), when known
  bool bottomed_ = false;   // the region has reached the screen's last row
  std::optional<AppendOnly> plain_;
};

}  // namespace dovrel::runtime
