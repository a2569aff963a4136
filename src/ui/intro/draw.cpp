// The intro's frame painting: layout, logo phase, tagline, boot lines and
// progress bar, each painted over the previous into the cleared grid.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "style/style.hpp"
#include "ui/color.hpp"
#include "ui/intro/model.hpp"
#include "ui/logo.hpp"

namespace dovrel::intro {
namespace {

using namespace std::chrono_literals;
using std::chrono::duration;

constexpr nanoseconds kRainUntil = 1900ms;
constexpr nanoseconds kLogoFrom = 900ms;
// Flight and flash are plain seconds, unlike the nanosecond constants around them, because
// drawLogo divides by them as fractions.
constexpr double kFlight = 1.0;
constexpr double kFlash = 0.2;
constexpr nanoseconds kTaglineFrom = 3200ms;
constexpr nanoseconds kTypeTagline = 22ms;
constexpr nanoseconds kBlink = 500ms;
// Must equal the constant of the same name in model.cpp, which works out when a label or value has
// finished typing; otherwise values would start too early or late.
constexpr nanoseconds kTypeBoot = 7ms;
constexpr nanoseconds kSpinnerFrame = 90ms;
constexpr int kBarWidth = 44;
constexpr int kBootWidth = 74;
constexpr int kLogoRows = 6;
constexpr char32_t kCursor = U'\u258C';

constexpr std::array<std::string_view, 6> kBootSpinner = {"[=   ]", "[ =  ]", "[  = ]",
                                                          "[   =]", "[  = ]", "[ =  ]"};

double seconds(nanoseconds d) { return duration<double>(d).count(); }

// On a screen too small for the content this gives 0, so the block starts at the edge instead of
// at a negative position.
int half(int space) { return std::max(0, space / 2); }

// The frame's logo effects, all functions of the time alone.
struct logoEffects {
  int scanRow = -1;     // glitch scan line, -1 outside the glitch
  // The default is far enough left that no logo cell comes within the band's reach of 6.
  double sweep = -100;  // position of the diagonal highlight band
  double shimmer = 0;   // shift of the gradient
  bool glitch = false;
};

logoEffects effectsAt(double t, int width) {
  logoEffects fx;
  if (t >= 2.7 && t < 2.95) {
    fx.glitch = true;
    // Runs from -1 to 6 over the quarter second, so the line enters above the six logo rows and
    // leaves below them. At t = 2.8 it is on row 2.
    fx.scanRow = static_cast<int>((t - 2.7) / 0.25 * (kLogoRows + 2)) - 1;
  }
  // Goes from -6 to width + 12. Cells are compared by column plus row, from 0 to width + 4, so the
  // band starts and ends clear of the logo.
  if (t >= 3.0 && t < 3.8) fx.sweep = (t - 3.0) / 0.8 * (12 + width + 6) - 6;
  // One full sine period in 2.6 s: the shift is 0 at both ends, so the gradient doesn't jump.
  if (t > 3.8 && t < 6.4) fx.shimmer = 0.22 * std::sin(2 * std::numbers::pi * (t - 3.8) / 2.6);
  return fx;
}

std::string logoColor(char32_t r, int j, int width, double shimmer, const ui::Theme& theme) {
  // Avoids dividing by zero for a logo one column wide.
  const double span = width < 2 ? 1.0 : width - 1;
  std::string c = ui::Lerp(theme.GradStart, theme.GradEnd, ui::Clamp01(shimmer + j / span));
  return ui::IsShadow(r) ? ui::Lerp(c, "#000000", 0.45) : c;
}

double easeOutCubic(double p) { return 1 - std::pow(1 - p, 3); }

}  // namespace

int model::logoWidth() const { return logo.empty() ? 0 : static_cast<int>(logo.front().size()); }

layout model::place() const {
  const int n = static_cast<int>(opt.Steps.size());
  layout at;
  at.top = half(h - kLogoRows - n - 5);
  at.logoX = half(w - logoWidth());
  at.taglineX = half(w - static_cast<int>(codePoints(opt.Tagline).size()));
  at.bootX = half(w - kBootWidth);
  at.barX = half(w - kBarWidth);
  return at;
}

std::string model::View() {
  // The width is 0 until the first window size arrives.
  if (w == 0 || aborted) return "";
  if (skipped) {
    return style::Place(w, h, style::Position::Center, style::Position::Center,
                        Static(opt.Tagline, opt.Steps, results, opt.Styles));
  }
  grid.clear();
  // Rain goes in first, so the logo covers it during the second in which both are drawn. Drawing
  // takes numbers from the model's generator, so two calls at the same `elapsed` can differ.
  if (elapsed < kRainUntil) rain.draw(grid, elapsed, rng);
  const layout at = place();
  drawLogo(at);
  drawTagline(at);
  drawBoot(at);
  drawProgress(at);
  return grid.render();
}

// Each character goes through its own stages: wait for take-off, fly for a second, flash, then
// rest in its gradient colour with the shared effects on top.
void model::drawLogo(const layout& at) {
  if (elapsed < kLogoFrom) return;
  const double t = seconds(elapsed);
  const int width = logoWidth();
  const logoEffects fx = effectsAt(t, width);
  const ui::Theme& theme = opt.Styles.Theme;

  // Rolled anew each frame: during the glitch a row has an 8% chance to jump one column left or
  // right.
  std::vector<int> shift(logo.size(), 0);
  if (fx.glitch) {
    for (int& s : shift) {
      if (rng.Float64() < 0.08) s = rng.IntN(2) == 0 ? -1 : 1;
    }
  }
  const int x0 = at.logoX;
  const int y0 = at.logoY();
  for (std::size_t i = 0; i < logo.size(); ++i) {
    const int row = static_cast<int>(i);
    for (std::size_t jj = 0; jj < logo[i].size(); ++jj) {
      const char32_t r = logo[i][jj];
      if (r == U' ') continue;
      const particle& pt = particles[i][jj];
      // Delays stay under 600 ms, so the last flash is over by 0.9 + 0.6 + 1.0 + 0.2 = 2.7 s, just
      // when the glitch begins. Lengthening one of these makes the phases overlap.
      const nanoseconds takeoff = kLogoFrom + pt.delay;
      if (elapsed < takeoff) continue;
      const double p = seconds(elapsed - takeoff);
      const int j = static_cast<int>(jj);
      const std::string base = logoColor(r, j, width, fx.shimmer, theme);
      if (p < kFlight) {
        // Fast at first, slow on arrival: halfway through the flight 87.5% of the distance is
        // covered.
        const double ease = easeOutCubic(p);
        // Start points are fractions of the screen, so a resize in mid-flight simply rescales the
        // path.
        const double fromX = pt.sx * w;
        const double fromY = pt.sy * h;
        const auto x = static_cast<int>(std::round(fromX + (x0 + j - fromX) * ease));
        const auto y = static_cast<int>(std::round(fromY + (y0 + row - fromY) * ease));
        // A new random glyph each frame; the real character shows once it lands. The colour starts
        // 70% towards black and brightens as it nears its place.
        const char32_t g = glyphs[rng.IntN(glyphs.size())];
        grid.set(x, y, g, ui::Lerp(base, "#000000", (1 - ease) * 0.7));
        continue;
      }
      const double landed = p - kFlight;
      std::string color = base;
      // The order is the priority: landing flash, scan line, glitch accent, then the highlight
      // band, which fades to nothing 6 cells from its centre.
      if (landed < kFlash) {
        color = ui::Lerp(base, "#FFFFFF", (1 - landed / kFlash) * 0.85);
      } else if (fx.glitch && row == fx.scanRow) {
        color = ui::Lerp(base, "#FFFFFF", 0.6);
      } else if (shift[i] != 0 && rng.Float64() < 0.15) {
        color = theme.Accent;
      } else if (const double m = std::abs(j + row - fx.sweep); m < 6) {
        color = ui::Lerp(base, "#FFFFFF", (1 - m / 6) * 0.7);
      }
      grid.set(x0 + j + shift[i], y0 + row, r, color);
    }
  }
}

void model::drawTagline(const layout& at) {
  if (elapsed < kTaglineFrom) return;
  const std::u32string text = codePoints(opt.Tagline);
  // Whole characters only: 50 ms after the tagline starts, 50 / 22 gives 2.
  const auto typed = std::min<std::size_t>(text.size(), (elapsed - kTaglineFrom) / kTypeTagline);
  const ui::Theme& theme = opt.Styles.Theme;
  const int y = at.taglineY();
  for (std::size_t k = 0; k < typed; ++k) {
    grid.set(at.taglineX + static_cast<int>(k), y, text[k], theme.Muted);
  }
  // The cursor stays solid while typing; afterwards it blinks in half-second phases counted from
  // the intro's start.
  const bool blinkedOff = typed == text.size() && (elapsed / kBlink) % 2 == 1;
  if (!blinkedOff) grid.set(at.taglineX + static_cast<int>(typed), y, kCursor, theme.Primary);
}

void model::drawBoot(const layout& at) {
  const ui::Theme& theme = opt.Styles.Theme;
  const int x0 = at.bootX;
  // schedule() starts lines in order, so the first one not started ends the list.
  for (std::size_t i = 0; i < lineStart.size() && lineStart[i] >= nanoseconds{0}; ++i) {
    const int y = at.bootY() + static_cast<int>(i);
    const Result& r = results[i];

    const nanoseconds end = lineEnd(i);
    // The sign test matters: kUnset is -1, which `elapsed` has always passed, so an unfinished
    // line would show its tag.
    if (end >= nanoseconds{0} && elapsed >= end) {
      grid.text(x0, y, tag(r.Status), tagColor(r.Status, theme));
    } else {
      grid.text(x0, y, kBootSpinner[(elapsed / kSpinnerFrame) % 6], theme.Muted);
    }

    const std::u32string label = codePoints(opt.Steps[i].Label);
    const std::u32string line = codePoints(dotted(opt.Steps[i].Label));
    const auto typed =
        std::min<std::size_t>(line.size(), std::max(nanoseconds{0}, elapsed - lineStart[i]) / kTypeBoot);
    // Six columns for the spinner and one blank.
    const int x = x0 + 7;
    for (std::size_t k = 0; k < typed; ++k) {
      grid.set(x + static_cast<int>(k), y, line[k], k < label.size() ? theme.Text : theme.Subtle);
    }
    if (typed < line.size()) {
      grid.set(x + static_cast<int>(typed), y, kCursor, theme.Primary);
      continue;
    }
    const nanoseconds vs = valueStart(i);
    // The result may be in already, but its value waits until the label and its dots are typed.
    if (vs < nanoseconds{0} || elapsed < vs) continue;
    const std::u32string value = codePoints(r.Value);
    const auto shown = std::min<std::size_t>(value.size(), (elapsed - vs) / kTypeBoot);
    const std::string& color = valueColor(r.Status, theme);
    for (std::size_t k = 0; k < shown; ++k) {
      grid.set(x + static_cast<int>(line.size() + 1 + k), y, value[k], color);
    }
  }
}

void model::drawProgress(const layout& at) {
  if (elapsed < kLogoFrom) return;
  const double f = ui::Clamp01(seconds(elapsed) / seconds(expectedEnd()));
  const ui::Theme& theme = opt.Styles.Theme;
  const int y = at.barY(static_cast<int>(opt.Steps.size()));
  for (int k = 0; k < kBarWidth; ++k) {
    // A cell lights up once the fill passes its left edge: at one half, 22 > k lights cells 0 to
    // 21.
    if (kBarWidth * f > k) {
      grid.set(at.barX + k, y, U'\u2501', ui::Lerp(theme.GradStart, theme.GradEnd, k / double(kBarWidth)));
    } else {
      grid.set(at.barX + k, y, U'\u2500', theme.Subtle);
    }
  }
  grid.text(at.barX, y + 1, f >= 1 ? "READY" : "INITIALIZING DOVREL", theme.Muted);
  // Truncated, so 100% appears only when the bar is full. Padding to three digits keeps the text's
  // width and position fixed.
  const std::string pct = fmt::format("{:3d}%", static_cast<int>(100 * f));
  grid.text(at.barX + kBarWidth - static_cast<int>(pct.size()), y + 1, pct, theme.Primary);
}

}  // namespace dovrel::intro
