#include "ui/chrome.hpp"

#include <algorithm>

#include "ui/background.hpp"
#include "ui/color.hpp"
#include "ui/contrast.hpp"

namespace dovrel::ui {
namespace {

const ChromeRole kRoles[] = {
    {"grad_start", &Theme::grad_start, kDimContrast, false}, {"grad_end", &Theme::grad_end, kDimContrast, false},
    {"primary", &Theme::primary, kBodyContrast, false},      {"secondary", &Theme::secondary, kDimContrast, false},
    {"accent", &Theme::accent, kBodyContrast, false},        {"text", &Theme::text, kBodyContrast, false},
    {"muted", &Theme::muted, kBodyContrast, false},          {"subtle", &Theme::subtle, kDimContrast, true},
    {"success", &Theme::success, kBodyContrast, false},      {"warning", &Theme::warning, kBodyContrast, false},
    {"error", &Theme::error, kBodyContrast, false},
};

bool IsGrey(std::string_view color) {
  const Rgb c = ParseHex(color);
  return c.r == c.g && c.g == c.b;
}

bool AllGrey(const Theme& theme) {
  return std::all_of(std::begin(kRoles), std::end(kRoles), [&](const ChromeRole& r) { return IsGrey(theme.*r.field); });
}

// The colour with its lightness turned over and its hue and chroma kept:
// every channel moves by the same amount, so white becomes black and a dark
// blue-grey a light one.
std::string Flipped(std::string_view color) {
  const Rgb c = ParseHex(color);
  const double shift = 255 - std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
  return Rgb{c.r + shift, c.g + shift, c.b + shift}.Hex();
}

}  // namespace

Theme ChromeTheme(const Theme& theme, Background background) {
  if (background == Background::Dark) return theme;
  const std::string_view paper = ReferenceBackground(background);
  const bool greys = AllGrey(theme);
  Theme light = theme;
  for (const ChromeRole& role : kRoles) {
    const std::string& color = theme.*role.field;
    // A faint colour is dark on a dark background and turned over stays
    // faint on a light one; so is every grey of a grey theme, whose white
    // marks become black.
    const bool turn = greys || role.faint;
    light.*role.field = WithContrast(turn ? Flipped(color) : color, paper, role.minimum);
  }
  return light;
}

Styles ChromeStyles(bool nerd_font, const Theme& theme, Background background) {
  return NewStyles(nerd_font, ChromeTheme(theme, background));
}

std::span<const ChromeRole> ChromeRoles() { return kRoles; }

}  // namespace dovrel::ui
