// The intro's frame painting: layout, logo phase, tagline, boot lines and
// progress bar, each painted over the previous into the cleared grid.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "intro/model.hpp"
#include "style/style.hpp"
#include "ui/color.hpp"
#include "ui/logo.hpp"

namespace dovrel::intro {
namespace {

using namespace std::chrono_literals;
using std::chrono::duration;

// The rain outlasts the logo's start by one second, so the first glyphs fly through it.
constexpr nanoseconds kRainUntil = 1900ms;
constexpr nanoseconds kLogoFrom = 900ms;
// In seconds, as is kFlash. DrawLogo passes the flight time to EaseOutCubic undivided, which fits
// its range of 0 to 1 only while this is 1.
constexpr double kFlight = 1.0;
constexpr double kFlash = 0.2;
constexpr nanoseconds kTaglineFrom = 3200ms;
constexpr nanoseconds kTypeTagline = 22ms;
constexpr nanoseconds kBlink = 500ms;
constexpr nanoseconds kTypeBoot = 7ms;
constexpr nanoseconds kSpinnerFrame = 90ms;
constexpr int kBarWidth = 44;
constexpr int kBootWidth = 74;
constexpr int kLogoRows = 6;
constexpr char32_t kCursor = U'\u258C';

// Each frame is six characters wide like the tags, so the label does not move when the tag
// replaces it. DrawBoot's modulo must match the number of frames.
constexpr std::array<std::string_view, 6> kBootSpinner = {"[=   ]", "[ =  ]", "[  = ]", "[   =]", "[  = ]", "[ =  ]"};

double Seconds(nanoseconds d) { return duration<double>(d).count(); }

// Content wider than the screen starts at the left or top edge instead of at a negative position.
int Half(int space) { return std::max(0, space / 2); }

// The frame's logo effects, all functions of the time alone.
struct LogoEffects {
  int scan_row = -1;    // glitch scan line, -1 outside the glitch
  double sweep = -100;  // position of the diagonal highlight band
  double shimmer = 0;   // shift of the gradient
  bool glitch = false;
};

LogoEffects EffectsAt(double t, int width) {
  LogoEffects fx;
  if (t >= 2.7 && t < 2.95) {
    fx.glitch = true;
    // Runs from -1 to 6, so the line enters above the first logo row and leaves below the last. At
    // t = 2.8 it is 0.4 * 8 = 3.2, cut to 3, less 1: row 2.
    fx.scan_row = static_cast<int>((t - 2.7) / 0.25 * (kLogoRows + 2)) - 1;
  }
  // Goes from -6 to width + 12. Column plus row lies between 0 and width + 4 and the band reaches
  // less than 6 to each side, so no glyph is lit at either end and the band does not pop in or
  // out.
  if (t >= 3.0 && t < 3.8) fx.sweep = (t - 3.0) / 0.8 * (12 + width + 6) - 6;
  // One full sine period in 2.6 seconds, so the gradient starts and ends unshifted, without a
  // jump.
  if (t > 3.8 && t < 6.4) fx.shimmer = 0.22 * std::sin(2 * std::numbers::pi * (t - 3.8) / 2.6);
  return fx;
}

std::string LogoColor(char32_t r, int j, int width, double shimmer, const ui::Theme& theme) {
  // Keeps a logo of one column from dividing by zero.
  const double span = width < 2 ? 1.0 : width - 1;
  std::string c = ui::Lerp(theme.grad_start, theme.grad_end, ui::Clamp01(shimmer + j / span));
  return ui::IsShadow(r) ? ui::Lerp(c, "#000000", 0.45) : c;
}

double EaseOutCubic(double p) { return 1 - std::pow(1 - p, 3); }

}  // namespace

// The first row stands for all, so the rows should be equally long.
int Model::LogoWidth() const { return logo.empty() ? 0 : static_cast<int>(logo.front().size()); }

Layout Model::Place() const {
  const int n = static_cast<int>(opt.steps.size());
  Layout at;
  // Centres the logo rows, one line per step and 5 further lines: with h = 40 and 5 steps the top
  // is (40 - 6 - 5 - 5) / 2 = 12.
  at.top = Half(h - kLogoRows - n - 5);
  at.logo_x = Half(w - LogoWidth());
  at.tagline_x = Half(w - static_cast<int>(CodePoints(opt.tagline).size()));
  at.boot_x = Half(w - kBootWidth);
  at.bar_x = Half(w - kBarWidth);
  return at;
}

std::string Model::View() {
  // A width of 0 leaves nothing to lay out.
  if (w == 0 || aborted) return "";
  if (skipped) {
    return style::Place(w, h, style::Position::Center, style::Position::Center,
                        Static(opt.tagline, opt.steps, results, opt.styles));
  }
  grid.Clear();
  if (elapsed < kRainUntil) rain.Draw(grid, elapsed, rng);
  const Layout at = Place();
  DrawLogo(at);
  DrawTagline(at);
  DrawBoot(at);
  DrawProgress(at);
  return grid.Render();
}

void Model::DrawLogo(const Layout& at) {
  if (elapsed < kLogoFrom) return;
  const double t = Seconds(elapsed);
  const int width = LogoWidth();
  const LogoEffects fx = EffectsAt(t, width);
  const ui::Theme& theme = opt.styles.theme;

  // One shift per row and frame, so a row jumps as a whole; in the glitch about 8 rows in 100
  // move, to either side alike.
  std::vector<int> shift(logo.size(), 0);
  if (fx.glitch) {
    for (int& s : shift) {
      if (rng.Float64() < 0.08) s = rng.IntN(2) == 0 ? -1 : 1;
    }
  }
  const int x0 = at.logo_x;
  const int y0 = at.LogoY();
  for (std::size_t i = 0; i < logo.size(); ++i) {
    const int row = static_cast<int>(i);
    for (std::size_t jj = 0; jj < logo[i].size(); ++jj) {
      const char32_t r = logo[i][jj];
      // Blanks are not painted, so the rain shows through between the letters.
      if (r == U' ') continue;
      const Particle& pt = particles[i][jj];
      const nanoseconds takeoff = kLogoFrom + pt.delay;
      if (elapsed < takeoff) continue;
      const double p = Seconds(elapsed - takeoff);
      const int j = static_cast<int>(jj);
      const std::string base = LogoColor(r, j, width, fx.shimmer, theme);
      if (p < kFlight) {
        const double ease = EaseOutCubic(p);
        // Start points are fractions of the screen and follow its size: 0.5 of 80 columns is
        // column 40.
        const double from_x = pt.sx * w;
        const double from_y = pt.sy * h;
        const auto x = static_cast<int>(std::round(from_x + (x0 + j - from_x) * ease));
        // Halfway through the flight the ease is already 1 - 0.5^3 = 0.875, so a glyph going from
        // row 40 to row 10 is at 13.75, rounded to 14.
        const auto y = static_cast<int>(std::round(from_y + (y0 + row - from_y) * ease));
        const char32_t g = kGlyphs[rng.IntN(kGlyphs.size())];
        // A random glyph flies in each frame, starting 70 percent towards black and reaching its
        // own colour on landing.
        grid.Set(x, y, g, ui::Lerp(base, "#000000", (1 - ease) * 0.7));
        continue;
      }
      const double landed = p - kFlight;
      std::string color = base;
      // The effects exclude each other in this order: the landing flash hides the scan line, which
      // hides the accent flicker, which hides the sweep.
      if (landed < kFlash) {
        color = ui::Lerp(base, "#FFFFFF", (1 - landed / kFlash) * 0.85);
      } else if (fx.glitch && row == fx.scan_row) {
        color = ui::Lerp(base, "#FFFFFF", 0.6);
      } else if (shift[i] != 0 && rng.Float64() < 0.15) {
        color = theme.accent;
      } else if (const double m = std::abs(j + row - fx.sweep); m < 6) {
        // Adding row to column makes the band diagonal. Its centre is 70 percent towards white,
        // and 3 cells away it is 35.
        color = ui::Lerp(base, "#FFFFFF", (1 - m / 6) * 0.7);
      }
      grid.Set(x0 + j + shift[i], y0 + row, r, color);
    }
  }
}

void Model::DrawTagline(const Layout& at) {
  if (elapsed < kTaglineFrom) return;
  const std::u32string text = CodePoints(opt.tagline);
  // One code point per 22 ms: 110 ms after the start 5 are shown.
  const auto typed = std::min<std::size_t>(text.size(), (elapsed - kTaglineFrom) / kTypeTagline);
  const ui::Theme& theme = opt.styles.theme;
  const int y = at.TaglineY();
  for (std::size_t k = 0; k < typed; ++k) {
    grid.Set(at.tagline_x + static_cast<int>(k), y, text[k], theme.muted);
  }
  // The cursor stays lit while typing and blinks only once the text is complete.
  const bool blinked_off = typed == text.size() && (elapsed / kBlink) % 2 == 1;
  if (!blinked_off) grid.Set(at.tagline_x + static_cast<int>(typed), y, kCursor, theme.primary);
}

void Model::DrawBoot(const Layout& at) {
  const ui::Theme& theme = opt.styles.theme;
  const int x0 = at.boot_x;
  // A negative start marks a line that has not begun. The loop ends at the first such line, so
  // lines appear from the top without gaps.
  for (std::size_t i = 0; i < line_start.size() && line_start[i] >= nanoseconds{0}; ++i) {
    const int y = at.BootY() + static_cast<int>(i);
    // `results` and the steps are indexed without a check, so both must be at least as long as
    // `line_start`.
    const Result& r = results[i];

    const nanoseconds end = LineEnd(i);
    // A negative end means the line has none yet, and the spinner keeps turning.
    if (end >= nanoseconds{0} && elapsed >= end) {
      grid.Text(x0, y, Tag(r.status), TagColor(r.status, theme));
    } else {
      grid.Text(x0, y, kBootSpinner[(elapsed / kSpinnerFrame) % 6], theme.muted);
    }

    const std::u32string label = CodePoints(opt.steps[i].label);
    const std::u32string line = CodePoints(Dotted(opt.steps[i].label));
    const auto typed =
        std::min<std::size_t>(line.size(), std::max(nanoseconds{0}, elapsed - line_start[i]) / kTypeBoot);
    // Six columns of tag and one blank.
    const int x = x0 + 7;
    for (std::size_t k = 0; k < typed; ++k) {
      grid.Set(x + static_cast<int>(k), y, line[k], k < label.size() ? theme.text : theme.subtle);
    }
    if (typed < line.size()) {
      grid.Set(x + static_cast<int>(typed), y, kCursor, theme.primary);
      // The value waits until the label and its dots are fully typed.
      continue;
    }
    const nanoseconds vs = ValueStart(i);
    if (vs < nanoseconds{0} || elapsed < vs) continue;
    const std::u32string value = CodePoints(r.value);
    const auto shown = std::min<std::size_t>(value.size(), (elapsed - vs) / kTypeBoot);
    const std::string& color = ValueColor(r.status, theme);
    for (std::size_t k = 0; k < shown; ++k) {
      grid.Set(x + static_cast<int>(line.size() + 1 + k), y, value[k], color);
    }
  }
}

void Model::DrawProgress(const Layout& at) {
  if (elapsed < kLogoFrom) return;
  // Once the expected end has passed, the bar stays full.
  const double f = ui::Clamp01(Seconds(elapsed) / Seconds(ExpectedEnd()));
  const ui::Theme& theme = opt.styles.theme;
  const int y = at.BarY(static_cast<int>(opt.steps.size()));
  for (int k = 0; k < kBarWidth; ++k) {
    // At f = 0.5 the limit is 22, so cells 0 to 21 are filled.
    if (kBarWidth * f > k) {
      grid.Set(at.bar_x + k, y, U'\u2501', ui::Lerp(theme.grad_start, theme.grad_end, k / double(kBarWidth)));
    } else {
      grid.Set(at.bar_x + k, y, U'\u2500', theme.subtle);
    }
  }
  grid.Text(at.bar_x, y + 1, f >= 1 ? "READY" : "INITIALIZING DOVREL", theme.muted);
  // The percentage is cut, not rounded, so 99.9 shows as 99 and 100 comes together with READY.
  // Padding to three digits keeps the right edge still under the bar's end.
  const std::string pct = fmt::format("{:3d}%", static_cast<int>(100 * f));
  grid.Text(at.bar_x + kBarWidth - static_cast<int>(pct.size()), y + 1, pct, theme.primary);
}

}  // namespace dovrel::intro
