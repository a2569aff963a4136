// Readability arithmetic on "#RRGGBB" colours: relative luminance and the
// contrast ratio between two colours as the web accessibility guidelines
// define them, and a way to move a colour until it reads on a background.
#pragma once

#include <string>
#include <string_view>

namespace dovrel::ui {

/// Text that people read at length needs this much contrast to its background.
inline constexpr double kBodyContrast = 4.5;
/// Secondary marks (comments, link addresses, borders) need at least this much.
inline constexpr double kDimContrast = 3.0;

/// Relative luminance of a colour: 0 for black, 1 for white.
double Luminance(std::string_view color);

/// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double ContrastRatio(std::string_view a, std::string_view b);

/// `color` itself when it reaches `ratio` against `background`; otherwise
/// the least blend of it towards white (on a dark background) or black (on
/// a light one) that does, so the hue stays recognisable.
std::string WithContrast(std::string_view color, std::string_view background, double ratio);

}  // namespace dovrel::ui
