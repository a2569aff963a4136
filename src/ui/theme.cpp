/*
 * Holds the built-in colour themes as constant string views and copies one into an owning Theme
 * only when a lookup by name finds it. The lookup and the list of names walk the same table, so a
 * new row shows up in both.
 */
#include "ui/theme.hpp"

#include <array>

namespace dovrel::ui {
namespace {

// The table as constant data: nothing is built until a theme is asked for.
struct ThemeData {
  std::string_view name, grad_start, grad_end, primary, secondary, accent, text, muted, subtle, success, warning, error;
};

constexpr std::array<ThemeData, 3> kThemes = {{
    {"dovrel", "#00FFA3", "#7B61FF", "#00FFA3", "#7B61FF", "#FF3CAC", "#E6EDF3", "#8B949E", "#3B4252", "#00FFA3",
     "#FFB86C", "#FF5C7A"},
    {"midnight", "#4CC9F0", "#B5179E", "#4CC9F0", "#7209B7", "#F72585", "#DDE6F5", "#7A869A", "#2A3346", "#4ADE80",
     "#FBBF24", "#F87171"},
    {"mono", "#FFFFFF", "#6B6B6B", "#FFFFFF", "#A0A0A0", "#FFFFFF", "#E0E0E0", "#8A8A8A", "#3A3A3A", "#E0E0E0",
     "#BDBDBD", "#FFFFFF"},
}};

Theme Make(const ThemeData& d) {
  // Filled by position: the arguments must stand in the member order of Theme. All members are
  // strings, so two swapped colours would still compile.
  return Theme{std::string(d.name),      std::string(d.grad_start), std::string(d.grad_end), std::string(d.primary),
               std::string(d.secondary), std::string(d.accent),     std::string(d.text),     std::string(d.muted),
               std::string(d.subtle),    std::string(d.success),    std::string(d.warning),  std::string(d.error)};
}

}  // namespace

std::pair<Theme, bool> ThemeByName(std::string_view name) {
  for (const ThemeData& d : kThemes) {
    if (d.name == name) return {Make(d), true};
  }
  // Callers must test the flag, since every colour of this Theme is an empty string.
  return {Theme{}, false};
}

std::vector<std::string> ThemeNames() {
  std::vector<std::string> names;
  names.reserve(kThemes.size());
  for (const ThemeData& d : kThemes) names.emplace_back(d.name);
  return names;
}

}  // namespace dovrel::ui
