/*
 * Builds and paints columns of falling characters. NewRain draws each column's speed, length,
 * delay and colours once, and Draw computes the head's row from the time alone, so a dropped frame
 * does not slow the fall. Draw also swaps a few characters per call and leaves out the cells that
 * DissolveLevel's growing radius has reached.
 */
#include "intro/rain.hpp"

#include <algorithm>
#include <cmath>

#include "ui/color.hpp"

namespace dovrel::intro {
namespace {

using std::chrono::duration;
using std::chrono::milliseconds;

constexpr double kDryShare = 0.3;
constexpr int kShades = 8;

double Seconds(std::chrono::nanoseconds d) { return duration<double>(d).count(); }

char32_t RandomGlyph(Pcg& rng) { return kGlyphs[rng.IntN(kGlyphs.size())]; }

std::array<std::string, 8> Shades(const std::string& base) {
  std::array<std::string, 8> p;
  // The last shade goes 7 × 0.125 × 0.9 = 0.7875 of the way, so the tail stays short of black.
  for (int j = 0; j < kShades; ++j) p[j] = ui::Lerp(base, "#000000", j * 0.125 * 0.9);
  return p;
}

}  // namespace

Rain NewRain(int w, int h, Pcg& rng, const ui::Theme& theme) {
  Rain r;
  r.w = std::max(w, 0);
  r.h = std::max(h, 0);
  r.head = ui::Lerp(theme.grad_start, "#FFFFFF", 0.75);
  r.cells.resize(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h));
  for (char32_t& c : r.cells) c = RandomGlyph(rng);
  r.drops.resize(r.w);
  r.palettes.resize(r.w);
  const double span = r.w <= 1 ? 1.0 : static_cast<double>(r.w - 1);
  for (int i = 0; i < r.w; ++i) {
    // A skipped column keeps length 0, which Draw takes as dry.
    if (rng.Float64() < kDryShare) continue;
    const double a = rng.Float64();
    const double b = rng.Float64();
    const auto k = static_cast<int>(rng.IntN(14));
    const auto m = static_cast<int>(rng.IntN(500));
    r.drops[i] = Drop{-a * r.h * 0.6, 16 + b * 26, 6 + k, milliseconds(m)};
    r.palettes[i] = Shades(ui::Lerp(theme.grad_start, theme.grad_end, i / span));
  }
  return r;
}

double DissolveLevel(std::chrono::nanoseconds t) {
  if (t <= std::chrono::seconds(1)) return 0;
  return 1.2 * ui::Clamp01((Seconds(t) - 1.0) / 0.9);
}

void Rain::Draw(Grid& g, std::chrono::nanoseconds t, Pcg& rng) {
  const std::size_t n = cells.size();
  // An 80 × 24 screen changes 32 characters per call; one with fewer than 60 cells changes none.
  for (std::size_t k = 0; k < n / 60; ++k) cells[rng.IntN(n)] = RandomGlyph(rng);

  const double b = DissolveLevel(t);
  const double cx = w * 0.5;
  const double cy = h * 0.5;
  for (int i = 0; i < w; ++i) {
    const Drop& d = drops[i];
    if (d.length == 0 || t < d.delay) continue;
    const auto head_row = static_cast<int>(d.y0 + d.speed * Seconds(t - d.delay));
    const double nx = (i - cx) / cx;
    for (int j = 0; j <= d.length; ++j) {
      const int row = head_row - j;
      if (row < 0 || row >= h) continue;
      if (b > 0) {
        const double ny = (row - cy) / cy;
        // Dividing by √2 puts the corners at distance 1, so the final level of 1.2 clears them
        // too.
        const double dist = std::sqrt(nx * nx + ny * ny) / std::sqrt(2.0);
        if (dist < b + rng.Float64() * 0.05) continue;
      }
      // For length 10, j = 5 picks shade 40 / 11 = 3.
      const std::string& color = j == 0 ? head : palettes[i][std::min(7, j * kShades / (d.length + 1))];
      g.Set(i, row, cells[static_cast<std::size_t>(i) + static_cast<std::size_t>(row) * w], color);
    }
  }
}

}  // namespace dovrel::intro
