// The terminal styling layer: colours from "#RRGGBB" strings, bold and
// underline, padding, margin, fixed width, rounded borders, alignment and
// placement, all measured in display cells. Styles are small values built
// fluently (`Style().Foreground("#7aa2f7").Bold()`); every setter returns a
// modified copy. Rendering is pure apart from reading the process-wide
// colour profile set once at start-up.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::style {

/// How many colours the output understands. Colours are downsampled to the
/// profile (true colour → 256 → 16), and dropped only for `NoColor`.
enum class Profile { NoColor, Ansi16, Ansi256, TrueColor };

/// Everything colour detection looks at, passed in so detection stays pure.
struct Environment {
  bool is_terminal = false;
  std::string term;       // $TERM
  std::string colorterm;  // $COLORTERM
  bool no_color = false;  // $NO_COLOR set to a non-empty value
  /// A console that renders escape sequences once switched into that mode
  /// (Windows); it sets no $TERM but understands 24-bit colour.
  bool native_console = false;
};

/// Not a terminal or NO_COLOR → NoColor; COLORTERM truecolor/24bit → TrueColor;
/// TERM *-256color → Ansi256; "dumb" → NoColor; no TERM on a native console →
/// TrueColor; any other TERM → Ansi16.
Profile DetectProfile(const Environment& env);

/// The profile `Style::Render` uses. Default NoColor until start-up sets it.
void SetProfile(Profile profile);
Profile CurrentProfile();

/// The SGR sequence selecting `hex` as foreground in `profile`; empty for
/// NoColor or a malformed colour.
std::string ForegroundSequence(std::string_view hex, Profile profile);

inline constexpr std::string_view kReset = "\x1b[0m";

/// Alignment along one axis: 0 is left/top, 0.5 centre, 1 right/bottom.
enum class Position { Start, Center, End };

struct Spacing {
  int top = 0, right = 0, bottom = 0, left = 0;
};

class Style {
 public:
  Style Foreground(std::string hex) const;
  Style Bold(bool on = true) const;
  Style Underline(bool on = true) const;
  /// CSS order: one value for all sides, two for vertical/horizontal, four for t/r/b/l.
  Style Padding(int all) const;
  Style Padding(int vertical, int horizontal) const;
  Style Padding(int top, int right, int bottom, int left) const;
  Style Margin(int all) const;
  Style Margin(int vertical, int horizontal) const;
  Style Margin(int top, int right, int bottom, int left) const;
  /// Block width in cells including padding, excluding border and margin.
  /// Longer lines are word-wrapped to fit.
  Style Width(int cells) const;
  /// A rounded border (╭─╮│╰─╯) around the padded block.
  Style RoundedBorder(bool on = true) const;
  Style BorderForeground(std::string hex) const;
  /// Horizontal alignment of lines inside the block (when the block is wider than a line).
  Style Align(Position horizontal) const;

  /// Applies the style to each line of `text` and lays out the block. A
  /// multi-line text becomes a rectangle (lines padded to the widest); tabs
  /// become four spaces. Styled pieces inside `text` may end with resets: the
  /// outer style is reopened after each, so nesting works. With the NoColor
  /// profile no escape sequence at all is written.
  std::string Render(std::string_view text) const;

  const std::string& ForegroundColour() const { return foreground_; }
  bool IsBold() const { return bold_; }
  bool IsUnderlined() const { return underline_; }

 private:
  std::string foreground_;
  std::string border_foreground_;
  bool bold_ = false;
  bool underline_ = false;
  bool border_ = false;
  Spacing padding_;
  Spacing margin_;
  std::optional<int> width_;
  Position align_ = Position::Start;
};

/// Display width of one line in terminal cells, per grapheme cluster: escape
/// sequences and controls count 0, wide (East Asian) characters, emoji, flags
/// and emoji sequences 2, combining marks join their base.
int StringWidth(std::string_view line);
/// Width of the widest line of a block.
int Width(std::string_view block);
/// Number of lines of a block (an empty text is one line).
int Height(std::string_view block);

/// Clips one line to at most `cells` display cells, keeping escape sequences
/// intact and never splitting a grapheme; a reset is added if styling was cut.
std::string Truncate(std::string_view line, int cells);
/// `line` cut to at most `cells` cells, the cut shown by a closing "…".
std::string Shorten(std::string_view line, int cells);

/// Word-wraps plain or styled text to `cells` columns (long words are broken
/// between graphemes; existing line breaks stay). Styling open at a break is
/// closed before it and reopened after it. No line is wider than `cells`: a
/// character wider than the whole line becomes "…". `cells` ≤ 0 leaves the
/// text as is.
std::string Wrap(std::string_view text, int cells);

/// Joins blocks side by side, aligning their tops/centres/bottoms; shorter
/// blocks are padded with blank lines and every line to its block's width.
std::string JoinHorizontal(Position vertical, const std::vector<std::string>& blocks);
/// Stacks blocks, aligning them left/centre/right within the widest.
std::string JoinVertical(Position horizontal, const std::vector<std::string>& blocks);

/// Places a block in an area of `width` × `height` cells, padding with spaces.
/// The block moves as a whole (its lines keep their alignment to each other)
/// and comes out rectangular. A block as large as or larger than the area is
/// returned unchanged along that axis.
std::string Place(int width, int height, Position horizontal, Position vertical, std::string_view block);
std::string PlaceHorizontal(int width, Position horizontal, std::string_view block);
std::string PlaceVertical(int height, Position vertical, std::string_view block);

/// Neutralises text from outside (service answers, file names): C0 controls
/// and DEL become their visible control pictures (ESC shows as "␛", so an
/// escape sequence prints as inert text), C1 controls and broken UTF-8 become
/// U+FFFD. With `keep_newlines`, "\n" and "\t" stay and CRLF becomes "\n";
/// otherwise they are shown as "␊", "␉" and "␍".
std::string Sanitize(std::string_view text, bool keep_newlines = true);

/// Upper and lower case by Unicode's simple case mapping, code point by code
/// point (plan names, search matching); broken UTF-8 bytes stay as they are.
std::string Upper(std::string_view text);
std::string Lower(std::string_view text);

}  // namespace dovrel::style
