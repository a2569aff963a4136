// Turns successive views into terminal output. Two layouts:
//
// Inline: the live region occupies the last lines of the normal buffer,
// starting where the cursor stood when the program began. Between frames the
// cursor rests at column 0 of the region's last line (of its first line when
// the region is empty). Text printed above is written where the region
// starts and scrolls into the scroll-back; the region is redrawn below it.
//
// Alternate screen: the view is painted from the top-left corner with
// absolute cursor moves.
//
// Every line is clipped to the terminal width, so a line is one screen row
// and the region's height is known. Only lines that changed are rewritten;
// a width change repaints everything. The diff functions are pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dovrel::runtime {

using Lines = std::vector<std::string>;

/// Splits a view into screen lines: "\r" before "\n" is dropped, a final
/// line break ends the last line (it does not add an empty one), tabs become
/// spaces up to the next multiple of 8 columns, every line is clipped to
/// `width` cells (0 = no limit), and at most `height` lines are kept
/// (0 = no limit): the last ones when `keep_bottom`, else the first.
Lines FrameLines(std::string_view view, int width, int height, bool keep_bottom);

/// Output that turns the inline region `shown` (drawn at width `shown_width`)
/// into `next` at `width`, after writing `printed` above it. A different
/// width or any printed text repaints the whole region; `repaint` forces that.
/// After a narrowing the terminal may have re-flowed the old lines; the
/// region's top is found assuming it did (as most terminals do).
std::string InlineDiff(const Lines& shown, int shown_width, const Lines& next, int width,
                       const Lines& printed, bool repaint = false);

/// Output that turns the alternate screen showing `shown` into `next`;
/// `repaint` clears the screen and draws every line.
std::string ScreenDiff(const Lines& shown, const Lines& next, int width, bool repaint);

class Renderer {
 public:
  explicit Renderer(bool alt_screen) : alt_screen_(alt_screen) {}

  /// Sequences for the start of a program: alternate screen, hidden cursor,
  /// bracketed paste.
  std::string Begin() const;
  /// Sequences undoing Begin; also what a signal handler writes. Inline, it
  /// starts with a line break that moves below the live region.
  std::string Restore() const;

  void Resize(int width, int height);
  /// Queues text to print above the live region (dropped on the alternate screen).
  void Print(std::string_view text);
  /// The output bringing the terminal to `view`; empty when nothing changed.
  std::string Render(std::string_view view);
  /// Forgets what is on screen: the next Render redraws every line.
  void Invalidate() { repaint_ = true; }
  /// Output to write before Restore() when the program ends normally.
  std::string Finish() const;

  int width() const { return width_; }
  int height() const { return height_; }
  const Lines& shown() const { return shown_; }

 private:
  bool alt_screen_;
  int width_ = 0;
  int height_ = 0;
  int shown_width_ = 0;
  Lines shown_;
  Lines printed_;
  bool repaint_ = true;
};

}  // namespace dovrel::runtime
