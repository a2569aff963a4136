/*
 * Measures how well one colour reads on another and shifts it until it reads well enough.
 * WithContrast tries ever stronger blends and checks each with ContrastRatio, which compares the
 * Luminance of both colours.
 */
#include "ui/contrast.hpp"

#include <algorithm>
#include <cmath>

#include "ui/color.hpp"

namespace dovrel::ui {
namespace {

double Linear(double channel) {
  const double c = channel / 255.0;
  // Undoes the sRGB curve, so channel 128 gives about 0.22 of full light, not half.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Blend steps when moving a colour: fine enough that the result overshoots
// the wanted ratio only a little.
constexpr int kSteps = 64;

}  // namespace

double Luminance(std::string_view color) {
  const Rgb c = ParseHex(color);
  return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

double ContrastRatio(std::string_view a, std::string_view b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string WithContrast(std::string_view color, std::string_view background, double ratio) {
  const std::string_view target = Luminance(background) < 0.5 ? "#FFFFFF" : "#000000";
  // Step 0 is the unblended colour; the last step is 63/64, which leaves the pure target for the
  // fallback.
  for (int step = 0; step < kSteps; ++step) {
    std::string moved = Lerp(color, target, static_cast<double>(step) / kSteps);
    if (ContrastRatio(moved, background) >= ratio) return moved;
  }
  return std::string(target);
}

}  // namespace dovrel::ui
