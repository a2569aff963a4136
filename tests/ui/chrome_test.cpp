// The screens' own colours on the terminal's background: unchanged on a
// dark one, and on a light one readable with the theme's hues kept.
#include "ui/chrome.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ui/color.hpp"
#include "ui/contrast.hpp"
#include "ui/theme.hpp"

namespace dovrel::ui {
namespace {

// Hue in degrees, or -1 for a grey.
double Hue(std::string_view color) {
  const Rgb c = ParseHex(color);
  const double hi = std::max({c.r, c.g, c.b});
  const double lo = std::min({c.r, c.g, c.b});
  if (hi - lo < 1) return -1;
  double h = 0;
  if (hi == c.r) {
    h = std::fmod((c.g - c.b) / (hi - lo), 6.0);
  } else if (hi == c.g) {
    h = (c.b - c.r) / (hi - lo) + 2;
  } else {
    h = (c.r - c.g) / (hi - lo) + 4;
  }
  return std::fmod(h * 60 + 360, 360);
}

TEST(ChromeTheme, DarkBackgroundKeepsEveryThemeAsItIs) {
  for (const std::string& name : ThemeNames()) {
    SCOPED_TRACE(name);
    const Theme theme = ThemeByName(name).first;
    const Theme chrome = ChromeTheme(theme, Background::Dark);
    for (const ChromeRole& role : ChromeRoles()) EXPECT_EQ(chrome.*role.field, theme.*role.field) << role.name;
    EXPECT_EQ(chrome.name, theme.name);
  }
}

// The readability table of the light variants, printed so the figures can
// be quoted: every colour reaches its minimum on the light background, the
// coloured themes keep each hue (within rounding), and "mono" stays grey.
TEST(ChromeTheme, LightVariantsReadAndKeepTheirHues) {
  const std::string_view paper = ReferenceBackground(Background::Light);
  EXPECT_EQ(ChromeRoles().size(), 11u) << "every colour of a theme but its name";
  for (const std::string& name : ThemeNames()) {
    const Theme theme = ThemeByName(name).first;
    const Theme light = ChromeTheme(theme, Background::Light);
    EXPECT_EQ(light.name, theme.name);
    for (const ChromeRole& role : ChromeRoles()) {
      const std::string& was = theme.*role.field;
      const std::string& now = light.*role.field;
      const double before = ContrastRatio(was, paper);
      const double after = ContrastRatio(now, paper);
      std::printf("  %-8s %-10s %s %5.2f:1 -> %s %5.2f:1 (needs %.1f)\n", name.c_str(), std::string(role.name).c_str(),
                  was.c_str(), before, now.c_str(), after, role.minimum);
      SCOPED_TRACE(name + " " + std::string(role.name) + " " + was + " -> " + now);
      EXPECT_GE(after, role.minimum);
      if (role.faint) {
        EXPECT_LT(after, role.minimum + 1.5) << "a faint colour stays faint";
      } else if (before >= role.minimum && name != "mono") {
        EXPECT_EQ(now, was) << "a colour that reads already is kept";
      }
      if (Hue(was) < 0) {
        EXPECT_LT(Hue(now), 0) << "a grey stays grey";
      } else {
        const double turn = std::fabs(Hue(now) - Hue(was));
        EXPECT_LT(std::min(turn, 360 - turn), 4.0) << "the hue is kept";
      }
    }
  }
}

TEST(ChromeTheme, MonoTurnsToBlackAndGreysOnLight) {
  const Theme light = ChromeTheme(ThemeByName("mono").first, Background::Light);
  struct Case {
    const char* name;
    std::string Theme::* field;
    std::string want;
  };
  // White marks turn black; the greys turn over and darken only as far as
  // they must to read.
  const Case cases[] = {
      {"primary", &Theme::primary, "#000000"}, {"accent", &Theme::accent, "#000000"},
      {"error", &Theme::error, "#000000"},     {"grad_start", &Theme::grad_start, "#000000"},
      {"text", &Theme::text, "#1F1F1F"},
  };
  for (const Case& c : cases) EXPECT_EQ(light.*c.field, c.want) << c.name;
  EXPECT_LT(Luminance(light.subtle), Luminance(std::string(ReferenceBackground(Background::Light))));
  EXPECT_GT(Luminance(light.subtle), Luminance(light.text)) << "subtle stays fainter than text";
}

}  // namespace
}  // namespace dovrel::ui
