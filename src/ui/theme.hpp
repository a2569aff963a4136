// Colour themes: a name and eleven "#RRGGBB" colours. The built-in table is
// constant data; a `Theme` value is made only for the theme asked for.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovrel::ui {

struct Theme {
  std::string name;
  std::string grad_start;  // first colour of gradients (logo, product name, bars, rain)
  std::string grad_end;    // last colour of gradients
  std::string primary;     // keys, commands, model name, cursors, brand mark
  std::string secondary;   // row icons, card borders
  std::string accent;      // plan name, glitch sparks
  std::string text;        // ordinary text
  std::string muted;       // labels, hints, secondary text
  std::string subtle;      // leader dots, empty gauge cells, version text
  std::string success;     // success marks, gauge below 80 %
  std::string warning;     // warnings, gauge from 80 %
  std::string error;       // errors, full gauge
};

/// The first built-in theme whose name equals `name` exactly (case-sensitive,
/// no trimming), and true; an empty Theme and false when there is none.
std::pair<Theme, bool> ThemeByName(std::string_view name);

/// The built-in theme names in table order: "dovrel", "midnight", "mono".
std::vector<std::string> ThemeNames();

}  // namespace dovrel::ui
