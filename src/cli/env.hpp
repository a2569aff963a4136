// The run environment every command starts from: the effective
// configuration, the styles of the chosen theme and the working folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "core/error.hpp"
#include "style/style.hpp"
#include "ui/answer_palette.hpp"
#include "ui/styles.hpp"
#include "ui/theme.hpp"

namespace dovrel::cli {

struct Env {
  config::Config cfg;              // files, environment, aliases, validated; Theme from --theme if given
  ui::Styles styles;               // of cfg.Theme, with cfg.NerdFont's glyph set
  std::string cwd;                 // the working folder when loaded
  std::vector<config::Held> held;  // project settings not applied: the folder is not trusted for them
  bool declined = false;           // the user said no to exactly `held` for this folder
  style::Profile profile = style::Profile::NoColor;  // the colours the output shows, as Setup found them
  ui::Background background = ui::Background::Dark;  // the terminal's, once AdaptToBackground found it
};

/// Loads the run environment. `theme` is the --theme value ("" when not
/// given); it replaces the configured theme. Errors: "resolve working
/// directory: …", the configuration's error unchanged, or "unknown theme %q
/// (available: [dovrel midnight mono])". Project settings that redirect the
/// service are in `held` unless `trust` grants them (see project_trust.hpp).
Result<Env> LoadEnv(std::string_view theme, config::ProjectTrust trust = config::ProjectTrust::Recorded);

/// On a terminal: finds out the terminal's background (the `background`
/// setting, else asking the terminal), keeps it in `e` for the answers and
/// gives the styles their variant for it. Call before the terminal is taken over.
void AdaptToBackground(Env& e);

/// The built-in theme named exactly `name`, or an all-empty Theme.
ui::Theme MustTheme(std::string_view name);

/// True when standard output is a terminal (standard input is not examined).
bool IsInteractive();

}  // namespace dovrel::cli
