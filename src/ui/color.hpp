// Colour arithmetic on "#RRGGBB" strings: parse, blend, format, and the
// per-character gradient used for the product name and colour swatches.
// Blending always yields a well-formed upper-case colour, whatever it is fed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dovrel::ui {

/// A colour with real-valued channels, nominally 0..255 each.
struct Rgb {
  double r = 0, g = 0, b = 0;
  /// "#RRGGBB" of the `To8` channels, upper case.
  std::string Hex() const;
};

/// "#" and six hex digits (either case) → channels; anything else → black.
Rgb ParseHex(std::string_view s);

/// A channel as a byte: 0 at or below 0, 255 at or above 255, otherwise
/// rounded half up.
std::uint8_t To8(double v);

/// `v` limited to 0..1.
double Clamp01(double v);

/// a + (b − a) × t per channel, t clamped to 0..1.
std::string Lerp(std::string_view a, std::string_view b, double t);

/// `text` with each character in its own colour from `from` to `to`, spread
/// over `n` characters (the whole text when n < 1). Spaces stay plain but
/// take their place in the spread.
std::string Gradient(std::string_view text, std::string_view from, std::string_view to, int n);

}  // namespace dovrel::ui
