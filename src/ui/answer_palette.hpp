// The colours answers are rendered in, derived from the theme so that an
// answer matches the screen around it, and made readable on the terminal's
// background: text at 4.5:1 at least, secondary marks at 3:1.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "markdown/palette.hpp"
#include "ui/theme.hpp"

namespace dovrel::ui {

enum class Background { Dark, Light };

/// The background a palette for `background` is measured against: a
/// typical dark terminal, or a typical light one.
std::string_view ReferenceBackground(Background background);

/// The Markdown palette for `theme` on `background`. A theme made only of
/// greys gives a monochrome palette (no colour, only bold, italic, underline
/// and dim). Body text keeps the terminal's own foreground.
markdown::Palette AnswerPalette(const Theme& theme, Background background);

/// A field of the palette with the least contrast it must reach, for the
/// readability table.
struct PaletteRole {
  std::string_view name;
  std::string markdown::Palette::* field;
  double minimum;
};

/// Every coloured field of the palette and its minimum contrast.
std::span<const PaletteRole> PaletteRoles();

}  // namespace dovrel::ui
