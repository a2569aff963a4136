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

const Source kSources[] = {
    {{"heading1", &Palette::heading1, kBody}, &Theme::Primary},
    {{"heading", &Palette::heading, kBody}, &Theme::Secondary},
    {{"inline_code", &Palette::inline_code, kBody}, &Theme::Accent},
    {{"link", &Palette::link, kBody}, &Theme::Primary},
    {{"link_url", &Palette::link_url, kDim}, &Theme::Muted},
    {{"image", &Palette::image, kBody}, &Theme::Primary},
    {{"quote_bar", &Palette::quote_bar, kDim}, &Theme::Secondary},
    {{"quote_text", &Palette::quote_text, kBody}, &Theme::Muted},
    {{"list_marker", &Palette::list_marker, kBody}, &Theme::Secondary},
    {{"task_done", &Palette::task_done, kBody}, &Theme::Success},
    {{"task_open", &Palette::task_open, kDim}, &Theme::Muted},
    {{"rule", &Palette::rule, kDim}, &Theme::Subtle},
    {{"table_border", &Palette::table_border, kDim}, &Theme::Subtle},
    {{"table_header", &Palette::table_header, kBody}, &Theme::Primary},
    {{"html", &Palette::html, kDim}, &Theme::Muted},
    {{"code_frame", &Palette::code_frame, kDim}, &Theme::Subtle},
    {{"alert_note", &Palette::alert_note, kBody}, &Theme::Primary},
    {{"alert_tip", &Palette::alert_tip, kBody}, &Theme::Success},
    {{"alert_important", &Palette::alert_important, kBody}, &Theme::Secondary},
    {{"alert_warning", &Palette::alert_warning, kBody}, &Theme::Warning},
    {{"alert_caution", &Palette::alert_caution, kBody}, &Theme::Error},
    {{"code", &Palette::code, kBody}, &Theme::Text},
    {{"keyword", &Palette::keyword, kBody}, &Theme::Secondary},
    {{"type", &Palette::type, kBody}, &Theme::Primary},
    {{"literal", &Palette::literal, kBody}, &Theme::Accent},
    {{"number", &Palette::number, kBody}, &Theme::Accent},
    {{"string", &Palette::string, kBody}, &Theme::Success},
    {{"escape", &Palette::escape, kBody}, &Theme::Warning},
    {{"comment", &Palette::comment, kDim}, &Theme::Muted},
    {{"function", &Palette::function, kBody}, &Theme::Primary},
    {{"annotation", &Palette::annotation, kBody}, &Theme::Warning},
    {{"preprocessor", &Palette::preprocessor, kBody}, &Theme::Accent},
    {{"variable", &Palette::variable, kBody}, &Theme::Error},
    {{"key", &Palette::key, kBody}, &Theme::Primary},
    {{"tag", &Palette::tag, kBody}, &Theme::Error},
    {{"attribute", &Palette::attribute, kBody}, &Theme::Warning},
    {{"operator", &Palette::operator_, kBody}, &Theme::Muted},
    {{"diff_add", &Palette::diff_add, kBody}, &Theme::Success},
    {{"diff_delete", &Palette::diff_delete, kBody}, &Theme::Error},
    {{"diff_hunk", &Palette::diff_hunk, kBody}, &Theme::Primary},
    {{"diff_header", &Palette::diff_header, kBody}, &Theme::Warning},
};

const std::vector<PaletteRole>& Roles() {
  static const std::vector<PaletteRole> roles = [] {
    std::vector<PaletteRole> out;
    for (const Source& source : kSources) out.push_back(source.role);
    return out;
  }();
  return roles;
}

bool IsGrey(std::string_view color) {
  const Rgb c = ParseHex(color);
  return c.r == c.g && c.g == c.b;
}

// A theme without a single hue (such as "mono") asks for no colour at all.
bool IsMonochrome(const Theme& theme) {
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
