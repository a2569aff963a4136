// The resolved look of one run: a theme, a glyph set, and the styles every
// screen prints with. `Styles` values are built once per theme choice and
// copied freely; they never change after being built.
#pragma once

#include <functional>

#include "style/style.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"

namespace dovrel::ui {

struct Styles {
  ui::Theme theme;  // kept whole so callers can reach raw colours
  ui::Icons icons;
  style::Style text;
  style::Style muted;
  style::Style subtle;
  style::Style primary;
  style::Style secondary;
  style::Style accent;
  style::Style success;
  style::Style warning;
  style::Style error;
  style::Style bold;  // Text's colour, bold
  style::Style card;  // rounded border in Secondary, padding 1 row / 3 columns
};

/// Styles for `theme` with the glyph set `NewIcons(nerd_font)` gives.
Styles NewStyles(bool nerd_font, const ui::Theme& theme);

/// `styles` for plain mode: cards without a border, gauges as numbers only
/// (no cells drawn), separating lines of "-", text in the terminal's own colour, the other colours
/// as they were.
Styles PlainStyles(Styles styles);

/// What colour detection looks at, read from the process: whether stdout is
/// a terminal, $TERM, $COLORTERM and a non-empty $NO_COLOR.
style::Environment ReadEnvironment();

/// Readies the console for colour before anything is printed: switches on
/// escape-sequence processing (Windows console) and sets the process-wide
/// colour profile from the environment (a non-empty NO_COLOR turns colour
/// off). Returns the restore action that puts the console mode back; it is
/// safe to call when nothing was changed. Call once, first thing in main.
std::function<void()> Setup();

}  // namespace dovrel::ui
