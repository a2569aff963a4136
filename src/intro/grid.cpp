/*
 * Paints code points into a flat array of cells and turns that array into terminal text. Text
 * decodes its string and passes each code point to Set, which checks the bounds and replaces
 * control characters. Render walks the rows, gathers neighbouring characters of one colour into a
 * run and puts the prefix from Sgr before it. Prefixes are built once per colour string and
 * outlive Clear, so repeated frames reuse them.
 */
#include "intro/grid.hpp"

#include "core/utf8.hpp"
#include "style/style.hpp"

namespace dovrel::intro {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Control characters would reach the terminal as commands, not glyphs; the
// texts painted here partly come from the service.
bool IsControl(char32_t r) { return r < 0x20 || (r >= 0x7F && r < 0xA0); }

}  // namespace

Grid NewGrid(int w, int h) {
  Grid g;
  // A negative size would turn into a huge count in the cast below, so it becomes 0 first.
  g.w = w < 0 ? 0 : w;
  g.h = h < 0 ? 0 : h;
  g.cells.resize(static_cast<std::size_t>(g.w) * static_cast<std::size_t>(g.h));
  return g;
}

void Grid::Clear() {
  for (Cell& c : cells) {
    c.r = 0;
    c.color.clear();
  }
}

void Grid::Set(int x, int y, char32_t r, std::string_view color) {
  if (x < 0 || x >= w || y < 0 || y >= h) return;
  Cell& c = cells[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * w];
  // 0 marks an empty cell and must stay 0, although IsControl would also match it.
  c.r = r != 0 && IsControl(r) ? kReplacement : r;
  c.color.assign(color);
}

void Grid::Text(int x, int y, std::string_view s, std::string_view color) {
  if (y < 0 || y >= h) return;
  for (char32_t r : CodePoints(s)) {
    // x also advances over skipped columns: a text placed at -2 shows its third code point in
    // column 0.
    Set(x++, y, r, color);
  }
}

const std::string& Grid::Sgr(const std::string& color) {
  if (auto it = prefix.find(color); it != prefix.end()) return it->second;
  std::string p;
  if (!color.empty()) p = style::ForegroundSequence(color, style::CurrentProfile());
  return prefix.emplace(color, std::move(p)).first->second;
}

std::string Grid::Render() {
  std::string out;
  out.reserve(cells.size() * 2);
  std::string run;
  std::string current;
  auto flush = [&] {
    if (run.empty()) return;
    const std::string* p = current.empty() ? nullptr : &Sgr(current);
    if (p != nullptr && !p->empty()) {
      out += *p;
      out += run;
      out += style::kReset;
    } else {
      out += run;
    }
    run.clear();
  };
  for (int y = 0; y < h; ++y) {
    if (y > 0) out += '\n';
    current.clear();
    for (int x = 0; x < w; ++x) {
      const Cell& c = cells[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * w];
      if (c.r == 0 || c.r == U' ') {
        run += ' ';  // blanks join whatever run is open
        continue;
      }
      // Blanks leave `current` alone, so red "a", blank, red "b" share one escape.
      if (c.color != current) {
        flush();
        current = c.color;
      }
      AppendUtf8(run, c.r);
    }
    flush();
  }
  return out;
}

std::u32string CodePoints(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const Utf8Step u = DecodeUtf8(s);
    const bool valid = u.kind == Utf8Step::Kind::kValid;
    out += valid ? u.cp : kReplacement;
    // Stepping over a single bad byte lets decoding resume at the next one.
    s.remove_prefix(valid ? u.length : 1);
  }
  return out;
}

}  // namespace dovrel::intro
