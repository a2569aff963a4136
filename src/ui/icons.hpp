// Glyph sets: every glyph takes one terminal column. The Nerd Font set swaps
// five row markers for private-use glyphs that patched fonts draw.
#pragma once

#include <string>

namespace dovrel::ui {

struct Icons {
  std::string brand;      // mark before the product name
  std::string prompt;     // prompt mark
  std::string dot;        // separator in hint rows
  std::string check;      // success mark
  std::string cross;      // failure mark
  std::string warn;       // warning mark
  std::string folder;     // working-directory row
  std::string model;      // model row
  std::string plan;       // plan row
  std::string credits;    // credits row
  std::string user;       // account row
  std::string bar_full;   // filled gauge cell
  std::string bar_empty;  // empty gauge cell
  std::string rule;       // a cell of a separating line
};

/// The plain set, or the Nerd Font set when `nerd_font` is on.
Icons NewIcons(bool nerd_font);

}  // namespace dovrel::ui
