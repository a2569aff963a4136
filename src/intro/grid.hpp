// A screen-sized grid of coloured characters that the intro paints from
// scratch every frame and turns into terminal text once per frame. Painting
// into cells instead of composing styled strings keeps overlapping layers
// (rain, flying letters, text) simple, and lets the output share one colour
// escape per run of same-coloured characters.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dovrel::intro {

struct Cell {
  /// One code point; 0 means empty.
  char32_t r = 0;
  /// "#RRGGBB", or empty for no colour.
  std::string color;
};

struct Grid {
  int w = 0;
  int h = 0;
  /// w × h cells, row by row: column x of row y is at x + y × w.
  std::vector<Cell> cells;
  /// Colour string → escape prefix, for the colour profile in force.
  std::unordered_map<std::string, std::string> prefix;

  /// Empties every cell; the colour cache stays.
  void Clear();
  /// Paints one cell; coordinates outside the grid are ignored.
  void Set(int x, int y, char32_t r, std::string_view color);
  /// Paints a UTF-8 text from (x, y) rightwards, one code point per column;
  /// the parts that fall outside are skipped.
  void Text(int x, int y, std::string_view s, std::string_view color);
  /// The escape prefix that selects `color` as foreground, empty when the
  /// profile has no colours or the colour does not parse.
  const std::string& Sgr(const std::string& color);
  /// The whole grid as h lines of w characters, no newline after the last.
  std::string Render();
};

/// A w × h grid of empty cells with an empty colour cache.
Grid NewGrid(int w, int h);

/// Decodes UTF-8 into code points; a malformed byte becomes U+FFFD.
std::u32string CodePoints(std::string_view s);

}  // namespace dovrel::intro
