#include "ui/logo.hpp"

#include <array>
#include <string_view>

#include "style/style.hpp"
#include "style/utf8.hpp"
#include "ui/color.hpp"

namespace dovrel::ui {
namespace {

constexpr std::string_view kWord = "DOVREL";

struct Glyph {
  char letter;
  std::array<std::string_view, 6> rows;
};

// Faces are two cells thick; every face cell casts its shadow one cell right
// and one down, drawn as the outline of that shadow. Each glyph carries its
// own trailing column, so letters sit side by side with no extra gap.
constexpr std::array<Glyph, 6> kFont = {{
    {'D', {"██████╗ ", "██╔══██╗", "██║  ██║", "██║  ██║", "██████╔╝", "╚═════╝ "}},
    {'O', {" ██████╗ ", "██╔═══██╗", "██║   ██║", "██║   ██║", "╚██████╔╝", " ╚═════╝ "}},
    {'V', {"██╗   ██╗", "██║   ██║", "██║   ██║", "╚██╗ ██╔╝", " ╚████╔╝ ", "  ╚═══╝  "}},
    {'R', {"██████╗ ", "██╔══██╗", "██████╔╝", "██╔══██╗", "██║  ██║", "╚═╝  ╚═╝"}},
    {'E', {"███████╗", "██╔════╝", "█████╗  ", "██╔══╝  ", "███████╗", "╚══════╝"}},
    {'L', {"██╗     ", "██║     ", "██║     ", "██║     ", "███████╗", "╚══════╝"}},
}};

const Glyph& GlyphOf(char letter) {
  for (const Glyph& g : kFont) {
    if (g.letter == letter) return g;
  }
  return kFont[0];  // unreachable: the word only uses letters of the font
}

std::vector<std::string> BuildLogo() {
  std::vector<std::string> rows(6);
  for (char letter : kWord) {
    const Glyph& g = GlyphOf(letter);
    for (size_t r = 0; r < rows.size(); ++r) rows[r] += g.rows[r];
  }
  return rows;
}

}  // namespace

const std::vector<std::string>& Logo() {
  static const std::vector<std::string> logo = BuildLogo();
  return logo;
}

bool IsShadow(char32_t r) {
  switch (r) {
    case U'╗':
    case U'╔':
    case U'╝':
    case U'╚':
    case U'║':
    case U'═':
      return true;
    default:
      return false;
  }
}

std::string LogoColor(char32_t r, int col, int width, const Theme& theme) {
  const double span = width < 2 ? 1.0 : static_cast<double>(width - 1);
  std::string c = Lerp(theme.grad_start, theme.grad_end, col / span);
  if (IsShadow(r)) c = Lerp(c, "#000000", 0.45);
  return c;
}

std::string RenderLogo(const Theme& theme) {
  std::string out;
  out.reserve(6 * 60 * 24);
  for (const std::string& row : Logo()) {
    if (!out.empty()) out += '\n';
    const std::vector<style::CodePoint> chars = style::CodePoints(row);
    const int width = static_cast<int>(chars.size());
    for (int col = 0; col < width; ++col) {
      const style::CodePoint& c = chars[static_cast<size_t>(col)];
      if (c.value == U' ') {
        out += ' ';
        continue;
      }
      out += style::Style().Foreground(LogoColor(c.value, col, width, theme)).Render(c.bytes);
    }
  }
  return out;
}

}  // namespace dovrel::ui
