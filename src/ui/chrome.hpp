// The theme's colours for the screens' own text and marks (boot lines,
// cards, hints, the input box and status line) on the terminal's
// background. A theme's table is made for a dark terminal; on a light one
// each colour keeps its hue and gets dark enough to read: text at 4.5:1,
// marks (borders, icons, leader dots, empty gauge cells, gradients) at 3:1.
// A theme of greys (such as "mono") turns into black and greys.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ui/answer_palette.hpp"
#include "ui/styles.hpp"
#include "ui/theme.hpp"

namespace dovrel::ui {

/// `theme` itself on a dark background; on a light one its light variant.
Theme ChromeTheme(const Theme& theme, Background background);

/// NewStyles of the chrome variant of `theme` for `background`.
Styles ChromeStyles(bool nerd_font, const Theme& theme, Background background);

/// A colour of the theme with the least contrast it must reach on the
/// background, for the readability table.
struct ChromeRole {
  std::string_view name;
  std::string Theme::* field;
  double minimum;
  bool faint;  // meant to be barely there (leader dots, empty gauge cells)
};

/// Every colour of a theme and its minimum contrast.
std::span<const ChromeRole> ChromeRoles();

}  // namespace dovrel::ui
