/*
 * Edits a multi-line UTF-8 string in place, with the cursor held as a byte offset and each chip
 * treated as a single unit. A key goes from Update to HandleKey, whose action moves the cursor or
 * calls Insert or Erase; Follow then scrolls until the cursor's row is visible. Movement, deletion
 * and scrolling all rely on the same boundary helpers and one cached layout. That cache is checked
 * against a version number, so a write to the value must go along with Changed.
 */
#include "widget/input.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <ranges>

#include "style/utf8.hpp"

namespace dovrel::widget {
namespace {

bool Bound(const std::vector<std::string>& keys, const std::string& key) {
  return std::ranges::find(keys, key) != keys.end();
}

// Bytes of the longest run of whole grapheme clusters at the start of
// `text` that holds at most `room` code points, so a cut never leaves half
// an emoji behind.
std::size_t FittingPrefix(std::string_view text, std::size_t room) {
  std::size_t keep = 0;
  std::size_t start = 0;
  while (true) {
    // Line breaks are clusters of their own; Segment works on one line.
    const std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    for (const Grapheme& g : Segment(text.substr(start, end - start))) {
      const std::size_t cps = CodePoints(text.substr(start + g.begin, g.end - g.begin));
      // Stops at the first cluster that does not fit, even if a smaller one follows, so the result
      // is always a true prefix.
      if (cps > room) return keep;
      room -= cps;
      keep = start + g.end;
    }
    if (end == text.size() || room == 0) return keep;
    // The line break costs one code point too: with room for 4, "ab\ncd" is cut after "c".
    --room;
    keep = start = end + 1;
  }
}

}  // namespace

StateStyles DefaultFocusedStyle() {
  return {
      .cursor_line = style::Style(),
      .placeholder = style::Style().Foreground("#585858"),
      .prompt = style::Style().Foreground("#c0c0c0"),
      .text = style::Style(),
  };
}

// Unlike the focused set, the cursor's line and the other text share one grey, so no line stands
// out.
StateStyles DefaultBlurredStyle() {
  return {
      .cursor_line = style::Style().Foreground("#8a8a8a"),
      .placeholder = style::Style().Foreground("#585858"),
      .prompt = style::Style().Foreground("#c0c0c0"),
      .text = style::Style().Foreground("#8a8a8a"),
  };
}

// --- Messages --------------------------------------------------------------

void Input::Update(const runtime::Msg& msg) {
  if (!focused_) return;
  if (const auto* key = std::any_cast<runtime::KeyMsg>(&msg)) {
    if (!HandleKey(*key)) return;
  } else if (const auto* paste = std::any_cast<runtime::PasteMsg>(&msg)) {
    Paste(paste->text);
    return;
  } else {
    return;
  }
  Follow();
}

// Returns whether the key was used. Vertical moves are tested first because they must keep the
// goal column, which the other bindings clear. After that the first match in table order wins, so
// a key bound to two actions runs only the earlier one.
bool Input::HandleKey(const runtime::KeyMsg& key) {
  using Action = void (*)(Input&);
  struct Binding {
    std::vector<std::string> KeyMap::* keys;
    Action act;
  };
  static const Binding kBindings[] = {
      {&KeyMap::character_forward, [](Input& in) { in.cursor_ = in.NextBoundary(in.cursor_); }},
      {&KeyMap::character_backward, [](Input& in) { in.cursor_ = in.PrevBoundary(in.cursor_); }},
      {&KeyMap::word_forward, [](Input& in) { in.cursor_ = in.WordEndAfter(in.cursor_); }},
      {&KeyMap::word_backward, [](Input& in) { in.cursor_ = in.WordStartBefore(in.cursor_); }},
      {&KeyMap::line_start, [](Input& in) { in.CursorStart(); }},
      {&KeyMap::line_end, [](Input& in) { in.CursorEnd(); }},
      {&KeyMap::input_begin, [](Input& in) { in.cursor_ = 0; }},
      {&KeyMap::input_end, [](Input& in) { in.cursor_ = in.value_.size(); }},
      {&KeyMap::delete_character_backward, [](Input& in) { in.Erase(in.PrevBoundary(in.cursor_), in.cursor_); }},
      {&KeyMap::delete_character_forward, [](Input& in) { in.Erase(in.cursor_, in.NextBoundary(in.cursor_)); }},
      {&KeyMap::delete_word_backward,
       [](Input& in) {
         // Within the line; at its start the word delete joins the lines.
         const std::size_t start = in.LineStart(in.cursor_);
         const std::size_t to =
             in.cursor_ == start ? in.PrevBoundary(in.cursor_) : std::max(start, in.WordStartBefore(in.cursor_));
         in.Erase(to, in.cursor_);
       }},
      {&KeyMap::delete_word_forward,
       [](Input& in) {
         const std::size_t end = in.LineEnd(in.cursor_);
         // At the line's end the next cluster is the line break, so deleting it pulls the
         // following line up. Elsewhere the word end is clipped, as WordEndAfter searches the
         // whole value and may run past this line.
         const std::size_t to =
             in.cursor_ == end ? in.NextBoundary(in.cursor_) : std::min(end, in.WordEndAfter(in.cursor_));
         in.Erase(in.cursor_, to);
       }},
      {&KeyMap::delete_before_cursor, [](Input& in) { in.Erase(in.LineStart(in.cursor_), in.cursor_); }},
      {&KeyMap::delete_after_cursor, [](Input& in) { in.Erase(in.cursor_, in.LineEnd(in.cursor_)); }},
      {&KeyMap::insert_newline, [](Input& in) { in.Insert("\n"); }},
  };

  if (Bound(keys.line_previous, key.key)) {
    MoveVertical(-1);
    return true;
  }
  if (Bound(keys.line_next, key.key)) {
    MoveVertical(+1);
    return true;
  }
  for (const Binding& b : kBindings) {
    if (Bound(keys.*(b.keys), key.key)) {
      goal_column_.reset();
      b.act(*this);
      return true;
    }
  }
  // Only unbound keys get here. Those without text, or with Alt held, insert nothing.
  if (key.text.empty() || key.alt) return false;
  goal_column_.reset();
  Insert(key.text);
  return true;
}

void Input::Focus() { focused_ = true; }

void Input::Blur() { focused_ = false; }

// --- Value and cursor ------------------------------------------------------

void Input::SetValue(std::string_view text) {
  // Emptying first gives Insert the whole character limit to work with. Rechip follows the cut, so
  // it sees only the text that was kept.
  Reset();
  Insert(text);
  Rechip();
  Follow();
}

void Input::InsertString(std::string_view text) {
  goal_column_.reset();
  Insert(text);
  Follow();
}

// `pasted_` is left alone, so the label of an earlier chip can still find its text after the value
// is emptied.
void Input::Reset() {
  Changed();
  value_.clear();
  chips_.clear();
  cursor_ = 0;
  offset_ = 0;
  goal_column_.reset();
}

void Input::SetCursor(std::size_t offset) {
  cursor_ = Snap(offset);
  goal_column_.reset();
  Follow();
}

void Input::CursorStart() {
  cursor_ = LineStart(cursor_);
  goal_column_.reset();
  Follow();
}

void Input::CursorEnd() {
  cursor_ = LineEnd(cursor_);
  goal_column_.reset();
  Follow();
}

int Input::LineCount() const { return static_cast<int>(std::ranges::count(value_, '\n')) + 1; }

int Input::Line() const {
  return static_cast<int>(std::count(value_.begin(), value_.begin() + static_cast<long>(cursor_), '\n'));
}

void Input::SetWidth(int cells) {
  width_ = std::max(cells, 1);
  Follow();
}

void Input::SetHeight(int rows) {
  // A `max_height` below 1 counts as 1, because std::clamp needs its lower bound not to exceed the
  // upper.
  height_ = std::clamp(rows, 1, std::max(max_height, 1));
  Follow();
}

// --- Editing ---------------------------------------------------------------

void Input::Insert(std::string_view text) {
  std::string clean = CleanText(text);
  if (char_limit > 0) {
    const std::size_t used = Length();
    const auto limit = static_cast<std::size_t>(char_limit);
    // The comparison keeps the unsigned subtraction from wrapping once the value is at or over the
    // limit. With a limit of 10 and 8 used, 2 code points fit.
    clean.resize(FittingPrefix(clean, used >= limit ? 0 : limit - used));
  }
  Changed();
  value_.insert(cursor_, clean);
  // Chip ranges are byte offsets into the value, so they have to move with the text before Snap
  // looks them up.
  ShiftChips(cursor_, static_cast<std::ptrdiff_t>(clean.size()));
  // New text can join what follows it, as a letter put before a combining mark does; the cursor
  // then goes past the whole cluster.
  cursor_ = Snap(cursor_ + clean.size());
}

void Input::Erase(std::size_t from, std::size_t to) {
  // Also covers backspace at the start of the value, where PrevBoundary gives 0 and the range is
  // empty.
  if (from >= to) return;
  // A chip goes whole or not at all.
  for (const Chip& c : chips_) {
    // Widens the range over each chip it overlaps: with a chip at [5, 20), erasing [18, 25)
    // becomes [5, 25). A chip that merely touches the range stays.
    if (c.begin < to && c.end > from) {
      from = std::min(from, c.begin);
      to = std::max(to, c.end);
    }
  }
  std::erase_if(chips_, [&](const Chip& c) { return c.begin >= from && c.end <= to; });
  Changed();
  value_.erase(from, to - from);
  // `to` is still an offset in the old text. After [5, 25) is erased, a chip that stood at [30,
  // 40) belongs at [10, 20).
  ShiftChips(to, -static_cast<std::ptrdiff_t>(to - from));
  // Removing a cluster can fuse its neighbours (two flag halves, say).
  cursor_ = Snap(from);
}

// Boundaries are found around the offset only, never from the line's
// start: a key costs the same on a line of any length.
std::size_t Input::Snap(std::size_t offset) const {
  offset = std::min(offset, value_.size());
  // A chip's first byte is a valid place for the cursor, but any byte inside leads to its end:
  // with a chip at [5, 20), 6 becomes 20.
  if (const Chip* c = ChipOver(offset); c != nullptr && c->begin < offset) return c->end;
  std::size_t pos = BoundaryAtOrBefore(value_, offset);
  while (pos < offset) pos = NextBoundary(pos);
  return pos;
}

void Input::MoveVertical(int delta) {
  const Layout& layout = Laid();
  const Spot spot = Locate(layout, cursor_);
  // Set by the first of a run of vertical moves and reused by the rest. Starting in column 12 and
  // crossing a row of 3 cells, the cursor still aims for column 12 on the next row.
  if (!goal_column_) goal_column_ = spot.column;
  const int row = spot.row + delta;
  if (row < 0 || row >= layout.row_count) return;
  cursor_ = Snap(OffsetAt(layout, row, *goal_column_));
}

std::size_t Input::LineStart(std::size_t pos) const {
  if (pos == 0) return 0;
  // Searches from `pos - 1` because a break at `pos` ends this line and does not start it: in
  // "ab\ncd", 2 gives 0 and 3 gives 3.
  const std::size_t nl = value_.rfind('\n', pos - 1);
  return nl == std::string::npos ? 0 : nl + 1;
}

std::size_t Input::LineEnd(std::size_t pos) const {
  const std::size_t nl = value_.find('\n', pos);
  return nl == std::string::npos ? value_.size() : nl;
}

std::size_t Input::PrevBoundary(std::size_t pos) const {
  if (pos == 0) return 0;
  // Looks at the byte before `pos`, so from just behind a chip one step goes to its start.
  if (const Chip* c = ChipOver(pos - 1)) return c->begin;
  std::size_t prev = BoundaryAtOrBefore(value_, pos - 1);
  // Walks on while another boundary lies before `pos`, so the nearest one is returned.
  for (std::size_t next = NextBoundary(prev); next < pos; next = NextBoundary(next)) prev = next;
  return prev;
}

std::size_t Input::NextBoundary(std::size_t pos) const {
  if (const Chip* c = ChipOver(pos)) return c->end;
  return ClusterEnd(value_, pos);
}

bool Input::BlankAt(std::size_t pos) const {
  utf8proc_int32_t cp = -1;  // a broken byte is no blank
  style::DecodeUtf8(value_, pos, &cp);
  return IsBlank(static_cast<char32_t>(cp));
}

// Passes the blanks before `pos`, then the word before them: from the end of "one two  " it stops
// at 4. Stepping by boundaries crosses a chip in one go.
std::size_t Input::WordStartBefore(std::size_t pos) const {
  while (pos > 0 && BlankAt(PrevBoundary(pos))) pos = PrevBoundary(pos);
  while (pos > 0 && !BlankAt(PrevBoundary(pos))) pos = PrevBoundary(pos);
  return pos;
}

std::size_t Input::WordEndAfter(std::size_t pos) const {
  while (pos < value_.size() && BlankAt(pos)) pos = NextBoundary(pos);
  while (pos < value_.size() && !BlankAt(pos)) pos = NextBoundary(pos);
  return pos;
}

// --- Scrolling ---------------------------------------------------------------

int Input::TextWidth() const {
  // One cell stays free at the right for the cursor after a full row.
  return std::max(1, width_ - style::StringWidth(prompt) - 1);
}

int Input::ScrollStart(const Layout& layout, int cursor_row) const {
  // Moves the old offset only as far as needed: with 3 visible rows, offset 2 and the cursor on
  // row 7, the start becomes 5. The second clamp pulls the view back when the text has shrunk, so
  // no rows are wasted below its end.
  int start = std::clamp(offset_, cursor_row - height_ + 1, cursor_row);
  return std::clamp(start, 0, std::max(0, layout.row_count - height_));
}

const Layout& Input::Laid() const {
  const int width = TextWidth();
  // Both the text's version and the width decide the wrapping, so a change of either rebuilds the
  // layout. The returned reference points into this cache and must not be kept across such a
  // change.
  if (!laid_ || laid_version_ != version_ || laid_width_ != width) {
    laid_ = LayOut(value_, width);
    laid_version_ = version_;
    laid_width_ = width;
  }
  return *laid_;
}

// Has to run after the cursor, text or size has changed, since the offset is worked out from their
// current state.
void Input::Follow() {
  const Layout& layout = Laid();
  offset_ = ScrollStart(layout, Locate(layout, cursor_).row);
}

}  // namespace dovrel::widget
