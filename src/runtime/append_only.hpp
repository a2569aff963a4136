// The plain layout of the renderer, for screen readers and simple
// terminals: output is only ever appended. The view is written after what
// was printed, and a new view changes what is on screen only by writing
// more, or by backspacing over the end of the row the cursor is on ("\b \b",
// as a teletype would); any other change ends the line and writes the view
// again below. No escape sequence is written but the styling (SGR) the
// texts carry themselves, and the cursor stays where the text ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dovrel::runtime {

class AppendOnly {
 public:
  /// The terminal's width in cells (0: unknown, rows never end). A view
  /// written before the resize may have re-flowed: its rows are not erased.
  void Resize(int width);
  /// Queues text to print before the view (a line break follows it).
  void Print(std::string_view text);
  /// The output bringing the terminal from what it shows to the queued
  /// prints and `view`; empty when nothing changed. Cursor marks are dropped.
  std::string Render(std::string_view view);
  /// Ends the line the view stands on, leaving it as it is; the next Render
  /// writes its view afresh. Empty when no view is shown.
  std::string Finish();
  /// What Finish() would write, without forgetting the view.
  std::string Clear() const;

 private:
  int width_ = 0;
  std::string shown_;  // the view written since the last printed line
  std::vector<std::string> printed_;
  bool reflowed_ = false;  // resized since `shown_` was written
};

/// Where `shown` and `next` part: the length of their common start, moved
/// back so that it splits no escape sequence and no character (a combining
/// mark stays with the letter before it).
std::size_t CommonStart(std::string_view shown, std::string_view next);

/// The styling (SGR sequences) in force at the end of `text`: those after
/// its last reset.
std::string StylingAtEnd(std::string_view text);

}  // namespace dovrel::runtime
