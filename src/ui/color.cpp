/*
 * Turns hex colours into real-valued channels, blends them there and formats the result. Lerp
 * keeps fractions until Hex rounds them through To8, and Gradient calls Lerp once per visible
 * character. Bad input raises no error: ParseHex falls back to black.
 */
#include "ui/color.hpp"

#include <algorithm>
#include <vector>

#include "core/hex.hpp"
#include "style/style.hpp"
#include "style/utf8.hpp"

namespace dovrel::ui {

std::string Rgb::Hex() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(7, '#');
  const std::uint8_t channels[3] = {To8(r), To8(g), To8(b)};
  for (int k = 0; k < 3; ++k) {
    out[static_cast<size_t>(1 + 2 * k)] = kDigits[channels[k] >> 4];
    out[static_cast<size_t>(2 + 2 * k)] = kDigits[channels[k] & 0xF];
  }
  return out;
}

Rgb ParseHex(std::string_view s) {
  if (s.size() != 7 || s[0] != '#') return {};
  std::uint32_t v = 0;
  for (size_t k = 1; k < 7; ++k) {
    const int d = HexDigitValue(s[k]);
    if (d < 0) return {};
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  return {static_cast<double>(v >> 16 & 0xFF), static_cast<double>(v >> 8 & 0xFF), static_cast<double>(v & 0xFF)};
}

std::uint8_t To8(double v) {
  // Comparisons with NaN are false, so the negated test catches it; `v <= 0` would let it reach
  // the cast, which is undefined for NaN.
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 255) return 255;
  return static_cast<std::uint8_t>(v + 0.5);
}

double Clamp01(double v) { return std::min(std::max(v, 0.0), 1.0); }

std::string Lerp(std::string_view a, std::string_view b, double t) {
  const Rgb x = ParseHex(a);
  const Rgb y = ParseHex(b);
  t = Clamp01(t);
  return Rgb{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t}.Hex();
}

std::string Gradient(std::string_view text, std::string_view from, std::string_view to, int n) {
  const std::vector<style::CodePoint> chars = style::CodePoints(text);
  const int span = n >= 1 ? n : static_cast<int>(chars.size());
  std::string out;
  out.reserve(text.size() * 24);
  for (size_t i = 0; i < chars.size(); ++i) {
    if (chars[i].value == U' ') {
      out += ' ';
      continue;
    }
    // The index counts spaces too: in "ab c" the letters get t = 0, 1/3 and 1. Characters past `n`
    // go over 1 and are clamped to `to`; a spread of one stays at `from`.
    const double t = span >= 2 ? static_cast<double>(i) / (span - 1) : 0.0;
    out += style::Style().Foreground(Lerp(from, to, t)).Render(chars[i].bytes);
  }
  return out;
}

}  // namespace dovrel::ui
