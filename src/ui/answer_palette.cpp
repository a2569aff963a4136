/*
 * Builds the Markdown palette from a theme by walking one table, kSources, whose rows pair a
 * palette field and its minimum contrast with the theme colour it starts from. AnswerPalette first
 * checks whether those theme colours are all grey; if so it blanks the fields and marks the
 * palette monochrome, otherwise it passes each colour through WithContrast against the reference
 * background. PaletteRoles hands out the same rows without their theme side, so the list of roles
 * cannot drift from the palette.
 */
#include "ui/answer_palette.hpp"

#include <algorithm>
#include <vector>

#include "ui/color.hpp"
#include "ui/contrast.hpp"

namespace dovrel::ui {
namespace {

using markdown::Palette;

// Where each palette colour comes from in the theme, and how much contrast
// it needs: things read as text need body contrast, marks around text
// (borders, comments, addresses) dim contrast.
struct Source {
  PaletteRole role;
  std::string Theme::* from;
};

constexpr double kBody = kBodyContrast;
constexpr double kDim = kDimContrast;

// A new row reaches the grey test, both branches of AnswerPalette and PaletteRoles without further
// edits. One theme colour can feed fields with different minimums: muted serves quote_text at
// kBody and link_url at kDim.
const Source kSources[] = {
    {{"heading1", &Palette::heading1, kBody}, &Theme::primary},
    {{"heading", &Palette::heading, kBody}, &Theme::secondary},
    {{"inline_code", &Palette::inline_code, kBody}, &Theme::accent},
    {{"link", &Palette::link, kBody}, &Theme::primary},
    {{"link_url", &Palette::link_url, kDim}, &Theme::muted},
    {{"image", &Palette::image, kBody}, &Theme::primary},
    {{"quote_bar", &Palette::quote_bar, kDim}, &Theme::secondary},
    {{"quote_text", &Palette::quote_text, kBody}, &Theme::muted},
    {{"list_marker", &Palette::list_marker, kBody}, &Theme::secondary},
    {{"task_done", &Palette::task_done, kBody}, &Theme::success},
    {{"task_open", &Palette::task_open, kDim}, &Theme::muted},
    {{"rule", &Palette::rule, kDim}, &Theme::subtle},
    {{"table_border", &Palette::table_border, kDim}, &Theme::subtle},
    {{"table_header", &Palette::table_header, kBody}, &Theme::primary},
    {{"html", &Palette::html, kDim}, &Theme::muted},
    {{"code_frame", &Palette::code_frame, kDim}, &Theme::subtle},
    {{"alert_note", &Palette::alert_note, kBody}, &Theme::primary},
    {{"alert_tip", &Palette::alert_tip, kBody}, &Theme::success},
    {{"alert_important", &Palette::alert_important, kBody}, &Theme::secondary},
    {{"alert_warning", &Palette::alert_warning, kBody}, &Theme::warning},
    {{"alert_caution", &Palette::alert_caution, kBody}, &Theme::error},
    {{"code", &Palette::code, kBody}, &Theme::text},
    {{"keyword", &Palette::keyword, kBody}, &Theme::secondary},
    {{"type", &Palette::type, kBody}, &Theme::primary},
    {{"literal", &Palette::literal, kBody}, &Theme::accent},
    {{"number", &Palette::number, kBody}, &Theme::accent},
    {{"string", &Palette::string, kBody}, &Theme::success},
    {{"escape", &Palette::escape, kBody}, &Theme::warning},
    {{"comment", &Palette::comment, kDim}, &Theme::muted},
    {{"function", &Palette::function, kBody}, &Theme::primary},
    {{"annotation", &Palette::annotation, kBody}, &Theme::warning},
    {{"preprocessor", &Palette::preprocessor, kBody}, &Theme::accent},
    {{"variable", &Palette::variable, kBody}, &Theme::error},
    {{"key", &Palette::key, kBody}, &Theme::primary},
    {{"tag", &Palette::tag, kBody}, &Theme::error},
    {{"attribute", &Palette::attribute, kBody}, &Theme::warning},
    {{"operator", &Palette::operator_sign, kBody}, &Theme::muted},
    {{"diff_add", &Palette::diff_add, kBody}, &Theme::success},
    {{"diff_delete", &Palette::diff_delete, kBody}, &Theme::error},
    {{"diff_hunk", &Palette::diff_hunk, kBody}, &Theme::primary},
    {{"diff_header", &Palette::diff_header, kBody}, &Theme::warning},
};

// Copied from kSources on the first call and kept until the program ends, so the span PaletteRoles
// returns stays valid for its callers.
const std::vector<PaletteRole>& Roles() {
  static const std::vector<PaletteRole> roles = [] {
    std::vector<PaletteRole> out;
    for (const Source& source : kSources) out.push_back(source.role);
    return out;
  }();
  return roles;
}

// Equal channels mean no hue: #808080 has three equal values and counts as grey, while #7aa2f7
// does not.
bool IsGrey(std::string_view color) {
  const Rgb c = ParseHex(color);
  return c.r == c.g && c.g == c.b;
}

// A theme without a single hue (such as "mono") asks for no colour at all.
bool IsMonochrome(const Theme& theme) {
  // One coloured entry is enough to make this false; theme colours that no row uses have no say.
  return std::all_of(std::begin(kSources), std::end(kSources),
                     [&](const Source& source) { return IsGrey(theme.*source.from); });
}

}  // namespace

std::string_view ReferenceBackground(Background background) {
  return background == Background::Light ? "#FAFAFA" : "#1E1E1E";
}

markdown::Palette AnswerPalette(const Theme& theme, Background background) {
  Palette palette;
  if (IsMonochrome(theme)) {
    palette.monochrome = true;
    // No row in kSources covers text, so the loop below would not clear it; the coloured path
    // leaves it at the Palette default.
    palette.text = "";
    for (const Source& source : kSources) palette.*source.role.field = "";
    return palette;
  }
  const std::string_view back = ReferenceBackground(background);
  for (const Source& source : kSources) {
    palette.*source.role.field = WithContrast(theme.*source.from, back, source.role.minimum);
  }
  return palette;
}

std::span<const PaletteRole> PaletteRoles() { return Roles(); }

}  // namespace dovrel::ui
