// The block-letter logo of the product word: six rows, letter faces in "█"
// with a drop shadow of double-line box characters below and to the right,
// coloured by a left-to-right gradient with the shadow darkened.
#pragma once

#include <string>
#include <vector>

#include "ui/theme.hpp"

namespace dovrel::ui {

/// The logo's six rows (UTF-8), all with the same number of characters.
/// Measure the width from the rows; it is not a fixed number.
const std::vector<std::string>& Logo();

/// True for the six shadow characters ╗ ╔ ╝ ╚ ║ ═; false for "█", space and
/// everything else.
bool IsShadow(char32_t r);

/// The colour of logo character `r` in column `col` of a row `width`
/// characters wide: the theme's gradient at that column, shadows darkened
/// 45 % toward black.
std::string LogoColor(char32_t r, int col, int width, const Theme& theme);

/// The coloured logo: six lines joined by "\n", no newline after the last.
std::string RenderLogo(const Theme& theme);

}  // namespace dovrel::ui
