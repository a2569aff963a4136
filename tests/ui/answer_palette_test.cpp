// Answers in the theme's colours: the palette each theme gives, whether it
// reads on the background it is made for, and what a rendered answer
// carries under each theme.
#include "ui/answer_palette.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "markdown/ink.hpp"
#include "markdown/renderer.hpp"
#include "style/style.hpp"
#include "ui/contrast.hpp"
#include "ui/theme.hpp"

namespace dovrel::ui {
namespace {

constexpr std::string_view kAnswer =
    "# Plan\n\n## Steps\n\nSome *emphasis*, **strong**, `inline code` and a [link](https://x.example).\n\n"
    "> quoted\n\n- item\n- [ ] open task\n\n---\n\n"
    "```go\n// comment\nfunc main() { s := \"text\"; n := 42 }\n```\n\n"
    "| a | b |\n|---|---|\n| 1 | 2 |\n\n> [!WARNING]\n> Careful.\n\nSee[^1].\n\n[^1]: A note.";

std::string Render(const markdown::Palette& palette) {
  auto renderer = markdown::Renderer::New({.width = 60, .palette = palette, .profile = style::Profile::TrueColor});
  EXPECT_TRUE(renderer.has_value());
  return renderer->Render(kAnswer).value_or("");
}

std::string Sequence(std::string_view color) { return style::ForegroundSequence(color, style::Profile::TrueColor); }

TEST(AnswerPalette, CoversEveryColouredElementButBodyText) {
  // Default and Text are the only looks without a palette role of their own.
  EXPECT_EQ(PaletteRoles().size(), static_cast<std::size_t>(markdown::Color::Count) - 2);
  const markdown::Palette palette = AnswerPalette(ThemeByName("dovrel").first, Background::Dark);
  EXPECT_EQ(palette.text, "");  // the terminal's own foreground reads on any background
  for (const PaletteRole& role : PaletteRoles()) {
    SCOPED_TRACE(std::string(role.name));
    EXPECT_EQ((palette.*role.field).size(), 7u);
  }
}

// The readability table: every colour of every palette against the
// background it is made for. Printed so the figures can be quoted.
TEST(AnswerPalette, EveryColourReadsOnItsBackground) {
  for (const std::string& name : ThemeNames()) {
    for (const Background background : {Background::Dark, Background::Light}) {
      const markdown::Palette palette = AnswerPalette(ThemeByName(name).first, background);
      if (palette.monochrome) continue;  // no colours of its own: the terminal's
      const std::string_view back = ReferenceBackground(background);
      double body = 21, dim = 21;
      for (const PaletteRole& role : PaletteRoles()) {
        const double ratio = ContrastRatio(palette.*role.field, back);
        SCOPED_TRACE(name + " " + std::string(role.name) + " " + palette.*role.field);
        EXPECT_GE(ratio, role.minimum);
        (role.minimum >= kBodyContrast ? body : dim) = std::min(role.minimum >= kBodyContrast ? body : dim, ratio);
      }
      std::printf("%-9s on %s: text ≥ %.2f:1, secondary ≥ %.2f:1\n", name.c_str(), std::string(back).c_str(), body,
                  dim);
    }
  }
  // The renderer's own defaults (used when no theme is given) are a dark scheme.
  const markdown::Palette defaults;
  for (const PaletteRole& role : PaletteRoles()) {
    SCOPED_TRACE("default " + std::string(role.name));
    EXPECT_GE(ContrastRatio(defaults.*role.field, ReferenceBackground(Background::Dark)), role.minimum);
  }
}

TEST(AnswerPalette, LightVariantKeepsTheHuesButDarkens) {
  const Theme midnight = ThemeByName("midnight").first;
  const markdown::Palette dark = AnswerPalette(midnight, Background::Dark);
  const markdown::Palette light = AnswerPalette(midnight, Background::Light);
  EXPECT_EQ(dark.link, "#4CC9F0");  // the theme's own Primary reads on dark as it is
  EXPECT_NE(light.link, dark.link);
  EXPECT_LT(Luminance(light.link), Luminance(dark.link));
  EXPECT_LT(Luminance(light.code), 0.2);  // code identifiers no longer near-white on white
}

TEST(AnswerPalette, MonoAnswersCarryNoColour) {
  const std::string out = Render(AnswerPalette(ThemeByName("mono").first, Background::Dark));
  EXPECT_EQ(out.find("38;"), std::string::npos) << out;  // no foreground colour of any kind
  // Elements stay apart by attribute: bold headings, dim comments, underlined links.
  EXPECT_NE(out.find("\x1b[1;4m# Plan"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[2;3m// comment"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[4mlink"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[1;4mWarning"), std::string::npos) << out;
  const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (std::sregex_iterator it(out.begin(), out.end(), sgr), end; it != end; ++it) {
    SCOPED_TRACE((*it)[1].str());
    EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex("(0|[1234](;[1234])*)")));
  }
}

TEST(AnswerPalette, MidnightAnswersUseMidnightColours) {
  const Theme midnight = ThemeByName("midnight").first;
  const markdown::Palette palette = AnswerPalette(midnight, Background::Dark);
  const std::string out = Render(palette);
  EXPECT_NE(out.find(Sequence(midnight.primary) + "# Plan"), std::string::npos) << out;
  EXPECT_NE(out.find(Sequence(midnight.primary) + "link"), std::string::npos) << out;
  EXPECT_NE(out.find(Sequence(palette.inline_code) + "inline code"), std::string::npos) << out;
  EXPECT_NE(out.find(Sequence(midnight.warning) + "Warning"), std::string::npos) << out;
  EXPECT_NE(out.find(Sequence(midnight.success) + "\"text\""), std::string::npos) << out;
  // None of the renderer's stock colours leak through.
  const markdown::Palette stock;
  for (const std::string* stock_colour : {&stock.heading1, &stock.link, &stock.inline_code, &stock.keyword}) {
    EXPECT_EQ(out.find(Sequence(*stock_colour)), std::string::npos) << *stock_colour;
  }
  // And the default theme's answers look different.
  EXPECT_NE(out, Render(AnswerPalette(ThemeByName("dovrel").first, Background::Dark)));
}

TEST(Contrast, MatchesTheGuidelinesFigures) {
  EXPECT_DOUBLE_EQ(ContrastRatio("#000000", "#FFFFFF"), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio("#777777", "#777777"), 1.0);
  EXPECT_NEAR(ContrastRatio("#767676", "#FFFFFF"), 4.54, 0.01);
  EXPECT_EQ(WithContrast("#4CC9F0", "#1E1E1E", 4.5), "#4CC9F0");  // already enough
  const std::string lifted = WithContrast("#7209B7", "#1E1E1E", 4.5);
  EXPECT_GE(ContrastRatio(lifted, "#1E1E1E"), 4.5);
  EXPECT_LT(ContrastRatio(lifted, "#1E1E1E"), 5.0);  // the least change that reads
}

}  // namespace
}  // namespace dovrel::ui
