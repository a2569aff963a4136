#include "widget/input.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <atomic>
#include <ranges>

namespace dovrel::widget {
namespace {

// Blink messages carry the id of the input that scheduled them, so two
// inputs on one screen never advance each other's cursor.
std::atomic<int> next_id{1};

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
      if (cps > room) return keep;
      room -= cps;
      keep = start + g.end;
    }
    if (end == text.size() || room == 0) return keep;
    --room;
    keep = start = end + 1;
  }
}

}  // namespace

StateStyles DefaultFocusedStyle() {
  return {
      .CursorLine = style::Style(),
      .Placeholder = style::Style().Foreground("#585858"),
      .Prompt = style::Style().Foreground("#c0c0c0"),
      .Text = style::Style(),
  };
}

StateStyles DefaultBlurredStyle() {
  return {
      .CursorLine = style::Style().Foreground("#8a8a8a"),
      .Placeholder = style::Style().Foreground("#585858"),
      .Prompt = style::Style().Foreground("#c0c0c0"),
      .Text = style::Style().Foreground("#8a8a8a"),
  };
}

Input::Input() : id_(next_id.fetch_add(1)) {}

// --- Messages --------------------------------------------------------------

runtime::Cmd Input::Update(const runtime::Msg& msg) {
  if (const auto* blink = std::any_cast<BlinkMsg>(&msg)) {
    if (!focused_ || blink->id != id_ || blink->tag != tag_) return {};
    cursor_shown_ = !cursor_shown_;
    return Blink();
  }
  if (!focused_) return {};
  if (const auto* key = std::any_cast<runtime::KeyMsg>(&msg)) {
    if (!HandleKey(*key)) return {};
  } else if (const auto* paste = std::any_cast<runtime::PasteMsg>(&msg)) {
    goal_column_.reset();
    insert(paste->text);
  } else {
    return {};
  }
  follow();
  return RestartBlink();
}

bool Input::HandleKey(const runtime::KeyMsg& key) {
  using Action = void (*)(Input&);
  struct Binding {
    std::vector<std::string> KeyMap::*keys;
    Action act;
  };
  static const Binding kBindings[] = {
      {&KeyMap::CharacterForward, [](Input& in) { in.cursor_ = in.NextBoundary(in.cursor_); }},
      {&KeyMap::CharacterBackward, [](Input& in) { in.cursor_ = in.PrevBoundary(in.cursor_); }},
      {&KeyMap::WordForward, [](Input& in) { in.cursor_ = in.WordEndAfter(in.cursor_); }},
      {&KeyMap::WordBackward, [](Input& in) { in.cursor_ = in.WordStartBefore(in.cursor_); }},
      {&KeyMap::LineStart, [](Input& in) { in.CursorStart(); }},
      {&KeyMap::LineEnd, [](Input& in) { in.CursorEnd(); }},
      {&KeyMap::InputBegin, [](Input& in) { in.cursor_ = 0; }},
      {&KeyMap::InputEnd, [](Input& in) { in.cursor_ = in.value_.size(); }},
      {&KeyMap::DeleteCharacterBackward,
       [](Input& in) { in.erase(in.PrevBoundary(in.cursor_), in.cursor_); }},
      {&KeyMap::DeleteCharacterForward,
       [](Input& in) { in.erase(in.cursor_, in.NextBoundary(in.cursor_)); }},
      {&KeyMap::DeleteWordBackward,
       [](Input& in) {
         // Within the line; at its start the word delete joins the lines.
         const std::size_t start = in.LineStart(in.cursor_);
         const std::size_t to = in.cursor_ == start ? in.PrevBoundary(in.cursor_)
                                                    : std::max(start, in.WordStartBefore(in.cursor_));
         in.erase(to, in.cursor_);
       }},
      {&KeyMap::DeleteWordForward,
       [](Input& in) {
         const std::size_t end = in.LineEnd(in.cursor_);
         const std::size_t to = in.cursor_ == end ? in.NextBoundary(in.cursor_)
                                                  : std::min(end, in.WordEndAfter(in.cursor_));
         in.erase(in.cursor_, to);
       }},
      {&KeyMap::DeleteBeforeCursor, [](Input& in) { in.erase(in.LineStart(in.cursor_), in.cursor_); }},
      {&KeyMap::DeleteAfterCursor, [](Input& in) { in.erase(in.cursor_, in.LineEnd(in.cursor_)); }},
      {&KeyMap::InsertNewline, [](Input& in) { in.insert("\n"); }},
  };

  if (Bound(Keys.LinePrevious, key.key)) {
    MoveVertical(-1);
    return true;
  }
  if (Bound(Keys.LineNext, key.key)) {
    MoveVertical(+1);
    return true;
  }
  for (const Binding& b : kBindings) {
    if (Bound(Keys.*(b.keys), key.key)) {
      goal_column_.reset();
      b.act(*this);
      return true;
    }
  }
  if (key.text.empty() || key.alt) return false;
  goal_column_.reset();
  insert(key.text);
  return true;
}

runtime::Cmd Input::Focus() {
  focused_ = true;
  return RestartBlink();
}

void Input::Blur() { focused_ = false; }

runtime::Cmd Input::Blink() const {
  const BlinkMsg msg{id_, tag_};
  return runtime::Tick(kBlinkInterval,
                       [msg](std::chrono::steady_clock::time_point) { return runtime::Msg(msg); });
}

// Shows the cursor and starts a fresh blink chain; ticks of the old chain
// carry the old tag and die out, so typing never makes the cursor flicker.
runtime::Cmd Input::RestartBlink() {
  cursor_shown_ = true;
  ++tag_;
  return Blink();
}

// --- Value and cursor ------------------------------------------------------

void Input::SetValue(std::string_view text) {
  Reset();
  insert(text);
  follow();
}

void Input::InsertString(std::string_view text) {
  goal_column_.reset();
  insert(text);
  follow();
}

void Input::Reset() {
  value_.clear();
  cursor_ = 0;
  offset_ = 0;
  goal_column_.reset();
}

void Input::SetCursor(std::size_t offset) {
  cursor_ = snap(offset);
  goal_column_.reset();
  follow();
}

void Input::CursorStart() {
  cursor_ = LineStart(cursor_);
  goal_column_.reset();
  follow();
}

void Input::CursorEnd() {
  cursor_ = LineEnd(cursor_);
  goal_column_.reset();
  follow();
}

int Input::LineCount() const { return static_cast<int>(std::ranges::count(value_, '\n')) + 1; }

int Input::Line() const {
  return static_cast<int>(std::count(value_.begin(), value_.begin() + static_cast<long>(cursor_), '\n'));
}

void Input::SetWidth(int cells) {
  width_ = std::max(cells, 1);
  follow();
}

void Input::SetHeight(int rows) {
  height_ = std::clamp(rows, 1, std::max(MaxHeight, 1));
  follow();
}

// --- Editing ---------------------------------------------------------------

void Input::insert(std::string_view text) {
  std::string clean = CleanText(text);
  if (CharLimit > 0) {
    const std::size_t used = Length();
    const auto limit = static_cast<std::size_t>(CharLimit);
    clean.resize(FittingPrefix(clean, used >= limit ? 0 : limit - used));
  }
  value_.insert(cursor_, clean);
  cursor_ = snap(cursor_ + clean.size());
}

void Input::erase(std::size_t from, std::size_t to) {
  if (from >= to) return;
  value_.erase(from, to - from);
  // Removing a cluster can fuse its neighbours (two flag halves, say).
  cursor_ = snap(from);
}

std::size_t Input::snap(std::size_t offset) const {
  offset = std::min(offset, value_.size());
  std::size_t pos = LineStart(offset);
  while (pos < offset) pos = NextBoundary(pos);
  return pos;
}

void Input::MoveVertical(int delta) {
  const Layout layout = LayOut(value_, TextWidth());
  const Spot spot = Locate(layout, cursor_);
  if (!goal_column_) goal_column_ = spot.column;
  const int row = spot.row + delta;
  if (row < 0 || row >= layout.row_count) return;
  cursor_ = OffsetAt(layout, row, *goal_column_);
}

std::size_t Input::LineStart(std::size_t pos) const {
  if (pos == 0) return 0;
  const std::size_t nl = value_.rfind('\n', pos - 1);
  return nl == std::string::npos ? 0 : nl + 1;
}

std::size_t Input::LineEnd(std::size_t pos) const {
  const std::size_t nl = value_.find('\n', pos);
  return nl == std::string::npos ? value_.size() : nl;
}

std::size_t Input::PrevBoundary(std::size_t pos) const {
  if (pos == 0) return 0;
  if (value_[pos - 1] == '\n') return pos - 1;
  const std::size_t start = LineStart(pos);
  std::size_t prev = start;
  for (const Grapheme& g : Segment(std::string_view(value_).substr(start, pos - start))) {
    prev = start + g.begin;
  }
  return prev;
}

std::size_t Input::NextBoundary(std::size_t pos) const {
  if (pos >= value_.size()) return value_.size();
  if (value_[pos] == '\n') return pos + 1;
  const std::size_t start = LineStart(pos);
  const std::size_t end = LineEnd(pos);
  for (const Grapheme& g : Segment(std::string_view(value_).substr(start, end - start))) {
    if (start + g.begin >= pos) return start + g.end;
  }
  return end;
}

bool Input::BlankAt(std::size_t pos) const {
  utf8proc_int32_t cp = 0;
  utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(value_.data() + pos),
                   static_cast<utf8proc_ssize_t>(value_.size() - pos), &cp);
  return IsBlank(static_cast<char32_t>(cp));
}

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
  return std::max(1, width_ - style::StringWidth(Prompt) - 1);
}

int Input::ScrollStart(const Layout& layout, int cursor_row) const {
  int start = std::clamp(offset_, cursor_row - height_ + 1, cursor_row);
  return std::clamp(start, 0, std::max(0, layout.row_count - height_));
}

void Input::follow() {
  const Layout layout = LayOut(value_, TextWidth());
  offset_ = ScrollStart(layout, Locate(layout, cursor_).row);
}

}  // namespace dovrel::widget
