// Glyph sets: every glyph takes one terminal column. The Nerd Font set swaps
// five row markers for private-use glyphs that patched fonts draw.
#pragma once

#include <string>

namespace dovrel::ui {

struct Icons {
  std::string Brand;     // mark before the product name
  std::string Prompt;    // prompt mark
  std::string Dot;       // separator in hint rows
  std::string Check;     // success mark
  std::string Cross;     // failure mark
  std::string Warn;      // warning mark
  std::string Folder;    // working-directory row
  std::string Model;     // model row
  std::string Plan;      // plan row
  std::string Credits;   // credits row
  std::string User;      // account row
  std::string BarFull;   // filled gauge cell
  std::string BarEmpty;  // empty gauge cell
};

/// The plain set, or the Nerd Font set when `nerd_font` is on.
Icons NewIcons(bool nerd_font);

}  // namespace dovrel::ui
