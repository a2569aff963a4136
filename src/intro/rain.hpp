// The falling-character rain of the intro's first two seconds: about seven in
// ten columns carry a drop with its own speed, length and start delay; the
// columns shade across the screen from the theme's first gradient colour to
// its last, and each trail darkens toward its end. From 1 s on the rain
// dissolves from the centre outward.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "intro/grid.hpp"
#include "intro/pcg.hpp"
#include "ui/theme.hpp"

namespace dovrel::intro {

/// The characters of the rain and of the logo's flying particles.
inline constexpr std::array<char32_t, 37> kGlyphs = {
    U'0',  U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U'A', U'B', U'C', U'D', U'E', U'F', U'<', U'>', U'/',
    U'\\', U'|', U'=', U'+', U'*', U'#', U'$', U'%', U'&', U'@', U'{', U'}', U'[', U']', U'~', U'^', U':', U';'};

/// One rain column.
struct Drop {
  /// Start row of the head, zero or above the screen.
  double y0 = 0;
  /// Rows per second.
  double speed = 0;
  /// Trail length; 0 means the column stays dry.
  int length = 0;
  /// Time after the intro's start before the column starts to fall.
  std::chrono::nanoseconds delay{0};
};

struct Rain {
  int w = 0;
  int h = 0;
  std::vector<Drop> drops;
  /// w × h characters from `glyphs`, row by row like the grid.
  std::vector<char32_t> cells;
  /// Eight shades per column, from its base colour darkening; empty for dry columns.
  std::vector<std::array<std::string, 8>> palettes;
  /// The colour of every drop's leading character.
  std::string head;

  /// Paints the rain as it stands `t` after the intro's start.
  void Draw(Grid& g, std::chrono::nanoseconds t, Pcg& rng);
};

Rain NewRain(int w, int h, Pcg& rng, const ui::Theme& theme);

/// How far the dissolve has eaten into the rain at `t`: 0 up to 1 s, then
/// rising to 1.2 at 1.9 s. Cells nearer the centre than this vanish.
double DissolveLevel(std::chrono::nanoseconds t);

}  // namespace dovrel::intro
