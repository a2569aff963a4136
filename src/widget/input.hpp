// A multi-line text input for the terminal runtime: a prompt on every row,
// a placeholder while empty, an optional character limit, soft wrapping to
// its width, a fixed number of visible rows that scroll with the cursor, a
// rebindable key map, and, while focused, the terminal's own cursor at the
// insertion point (placed with `runtime::kCursorMark`; the terminal blinks
// it, so an idle input costs no output). It is a plain value: screens keep
// it by value, hand it their messages through `Update`, and draw it with
// `View`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/program.hpp"
#include "style/style.hpp"
#include "widget/keymap.hpp"
#include "widget/layout.hpp"
#include "widget/paste.hpp"

namespace dovrel::widget {

/// Styles of one focus state. Text on the cursor's line is drawn with `Text`
/// overlaid by `CursorLine` (CursorLine's colour wins where it has one).
struct StateStyles {
  style::Style cursor_line;
  style::Style placeholder;
  style::Style prompt;
  style::Style text;
};

StateStyles DefaultFocusedStyle();
StateStyles DefaultBlurredStyle();

class Input {
 public:
  // --- Configuration, read at every update and view -----------------------
  std::string prompt = "> ";
  std::string placeholder;
  /// Most code points the value may hold (line breaks count); 0 means no limit.
  int char_limit = 0;
  /// Upper bound of `SetHeight`.
  int max_height = 99;
  KeyMap keys;
  /// Which pastes collapse into chips (none by default).
  PasteRules pastes;
  StateStyles focused_style = DefaultFocusedStyle();
  StateStyles blurred_style = DefaultBlurredStyle();

  /// Handles keys and pastes (only while focused).
  void Update(const runtime::Msg& msg);

  /// A paste at the cursor: inserted whole, collapsed into a chip when the
  /// rules say so, or refused whole (the value unchanged) when its text
  /// would go over the character limit or its chip over `MaxChipBytes`.
  /// Never cut. Works focused or not.
  PasteOutcome Paste(std::string_view text);
  /// The pastes behind the value's chips, in the order they stand.
  std::vector<PastedText> Chips() const;
  /// The value with every chip replaced by the text it stands for.
  std::string Expanded() const;
  /// Replaces the value with `text` in which the text of a chip made earlier
  /// stands for that chip again (an edited `Expanded`); false, with nothing
  /// changed, when what results would go over the character limit.
  bool SetExpanded(std::string_view text);

  /// Exactly `Height()` rows joined by "\n", each `Width()` cells wide;
  /// while focused, the cursor mark stands before the cursor's cell.
  std::string View() const;

  /// Takes the focus: keys are handled and the cursor is shown.
  void Focus();
  /// Drops the focus: keys are ignored and no cursor is shown.
  void Blur();
  bool Focused() const { return focused_; }

  const std::string& Value() const { return value_; }
  /// Replaces the value (cleaned and cut to the limit); the cursor goes to
  /// its end. The label of a chip made earlier in this input becomes that
  /// chip again, so a recalled request keeps its pastes.
  void SetValue(std::string_view text);
  /// Inserts at the cursor, cut to the character limit at a cluster boundary.
  void InsertString(std::string_view text);
  /// Empties the value.
  void Reset();

  /// Byte offset of the cursor in `Value()`, always at a grapheme boundary.
  std::size_t Cursor() const { return cursor_; }
  /// Moves the cursor to `offset`, clamped, and onto the next grapheme boundary.
  void SetCursor(std::size_t offset);
  /// Moves the cursor to the start / end of its line.
  void CursorStart();
  void CursorEnd();

  /// Number of lines of the value (line breaks + 1).
  int LineCount() const;
  /// Index of the line holding the cursor.
  int Line() const;
  /// Code points in the value.
  std::size_t Length() const { return CodePoints(value_); }

  /// Total width in cells, prompt included.
  void SetWidth(int cells);
  int Width() const { return width_; }
  /// Visible rows, clamped to 1..max_height.
  void SetHeight(int rows);
  int Height() const { return height_; }

 private:
  // A chip's label stands in `value_` at [begin, end); `number` finds its text.
  struct Chip {
    std::size_t begin = 0;
    std::size_t end = 0;
    int number = 0;
  };

  bool HandleKey(const runtime::KeyMsg& key);
  void Insert(std::string_view text);
  void Erase(std::size_t from, std::size_t to);
  std::size_t Snap(std::size_t offset) const;
  void MoveVertical(int delta);
  std::size_t LineStart(std::size_t pos) const;
  std::size_t LineEnd(std::size_t pos) const;
  std::size_t PrevBoundary(std::size_t pos) const;
  std::size_t NextBoundary(std::size_t pos) const;
  std::size_t WordStartBefore(std::size_t pos) const;
  std::size_t WordEndAfter(std::size_t pos) const;
  bool BlankAt(std::size_t pos) const;
  int TextWidth() const;
  /// The value laid out at the text width: worked out once per change of
  /// either, however often a key's handling, the scrolling and the view ask.
  const Layout& Laid() const;
  void Changed() { ++version_; }
  int ScrollStart(const Layout& layout, int cursor_row) const;
  void Follow();
  void InsertChip(PastedText pasted);
  void ShiftChips(std::size_t from, std::ptrdiff_t by);
  void Rechip();
  /// The chip covering byte `pos` (begin <= pos < end), or nullptr.
  const Chip* ChipOver(std::size_t pos) const;

  std::string RenderRow(const LaidLine& line, const Row& row, bool cursor_line,
                        std::optional<std::size_t> cursor_cell) const;
  std::string RenderPlaceholder(bool with_cursor) const;

  std::string value_;
  std::vector<Chip> chips_;         // in value order, never overlapping
  std::vector<PastedText> pasted_;  // every chip made, number n at n - 1
  std::size_t cursor_ = 0;
  std::uint64_t version_ = 0;  // counts changes of value_
  mutable std::optional<Layout> laid_;
  mutable std::uint64_t laid_version_ = 0;
  mutable int laid_width_ = 0;
  std::optional<int> goal_column_;  // kept across up/down moves
  int offset_ = 0;                  // first visible row
  int width_ = 40;
  int height_ = 1;
  bool focused_ = false;
};

}  // namespace dovrel::widget
