// A multi-line text input for the terminal runtime: a prompt on every row,
// a placeholder while empty, an optional character limit, soft wrapping to
// its width, a fixed number of visible rows that scroll with the cursor, a
// rebindable key map, and a blinking reverse-video cursor while focused.
// It is a plain value: screens keep it by value, hand it their messages
// through `Update`, and draw it with `View`.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/program.hpp"
#include "style/style.hpp"
#include "widget/keymap.hpp"
#include "widget/layout.hpp"

namespace dovrel::widget {

/// Styles of one focus state. Text on the cursor's line is drawn with `Text`
/// overlaid by `CursorLine` (CursorLine's colour wins where it has one).
struct StateStyles {
  style::Style CursorLine;
  style::Style Placeholder;
  style::Style Prompt;
  style::Style Text;
};

StateStyles DefaultFocusedStyle();
StateStyles DefaultBlurredStyle();

/// The cursor blink timer's message. Only the input that scheduled it (same
/// `id`) and only its latest blink chain (same `tag`) reacts to it.
struct BlinkMsg {
  int id = 0;
  int tag = 0;
};

inline constexpr std::chrono::milliseconds kBlinkInterval{500};

class Input {
 public:
  Input();

  // --- Configuration, read at every update and view -----------------------
  std::string Prompt = "> ";
  std::string Placeholder;
  /// Most code points the value may hold (line breaks count); 0 means no limit.
  int CharLimit = 0;
  /// Upper bound of `SetHeight`.
  int MaxHeight = 99;
  KeyMap Keys;
  StateStyles FocusedStyle = DefaultFocusedStyle();
  StateStyles BlurredStyle = DefaultBlurredStyle();

  /// Handles keys and pastes (only while focused) and the blink timer.
  /// Returns the next blink command when the cursor should restart blinking.
  runtime::Cmd Update(const runtime::Msg& msg);

  /// Exactly `Height()` rows joined by "\n", each `Width()` cells wide.
  std::string View() const;

  /// Takes the focus and shows the cursor; returns the blink command that
  /// keeps it blinking (the previous blink chain is retired).
  runtime::Cmd Focus();
  /// Drops the focus: keys are ignored and no cursor is drawn.
  void Blur();
  bool Focused() const { return focused_; }
  /// The blink command of the current chain (a screen's start-up command).
  runtime::Cmd Blink() const;

  const std::string& Value() const { return value_; }
  /// Replaces the value (cleaned and cut to the limit); the cursor goes to its end.
  void SetValue(std::string_view text);
  /// Inserts at the cursor as if pasted.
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
  /// Visible rows, clamped to 1..MaxHeight.
  void SetHeight(int rows);
  int Height() const { return height_; }

 private:
  bool HandleKey(const runtime::KeyMsg& key);
  void insert(std::string_view text);
  void erase(std::size_t from, std::size_t to);
  std::size_t snap(std::size_t offset) const;
  void MoveVertical(int delta);
  std::size_t LineStart(std::size_t pos) const;
  std::size_t LineEnd(std::size_t pos) const;
  std::size_t PrevBoundary(std::size_t pos) const;
  std::size_t NextBoundary(std::size_t pos) const;
  std::size_t WordStartBefore(std::size_t pos) const;
  std::size_t WordEndAfter(std::size_t pos) const;
  bool BlankAt(std::size_t pos) const;
  int TextWidth() const;
  int ScrollStart(const Layout& layout, int cursor_row) const;
  void follow();
  runtime::Cmd RestartBlink();

  std::string RenderRow(const LaidLine& line, const Row& row, bool cursor_line,
                        std::optional<std::size_t> cursor_cell) const;
  std::string RenderPlaceholder(bool with_cursor) const;

  std::string value_;
  std::size_t cursor_ = 0;
  std::optional<int> goal_column_;  // kept across up/down moves
  int offset_ = 0;                  // first visible row
  int width_ = 40;
  int height_ = 1;
  bool focused_ = false;
  bool cursor_shown_ = true;
  int id_ = 0;
  int tag_ = 0;
};

}  // namespace dovrel::widget
