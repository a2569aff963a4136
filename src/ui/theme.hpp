// Colour themes: a name and eleven "#RRGGBB" colours. The built-in table is
// constant data; a `Theme` value is made only for the theme asked for.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovrel::ui {

struct Theme {
  std::string Name;
  std::string GradStart;  // first colour of gradients (logo, product name, bars, rain)
  std::string GradEnd;    // last colour of gradients
  std::string Primary;    // keys, commands, model name, cursors, brand mark
  std::string Secondary;  // row icons, card borders
  std::string Accent;     // plan name, glitch sparks
  std::string Text;       // ordinary text
  std::string Muted;      // labels, hints, secondary text
  std::string Subtle;     // leader dots, empty gauge cells, version text
  std::string Success;    // success marks, gauge below 80 %
  std::string Warning;    // warnings, gauge from 80 %
  std::string Error;      // errors, full gauge
};

/// The first built-in theme whose name equals `name` exactly (case-sensitive,
/// no trimming), and true; an empty Theme and false when there is none.
std::pair<Theme, bool> ThemeByName(std::string_view name);

/// The built-in theme names in table order: "dovrel", "midnight", "mono".
std::vector<std::string> ThemeNames();

}  // namespace dovrel::ui
