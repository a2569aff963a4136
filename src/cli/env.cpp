/*
 * Builds the run environment in two stages: LoadEnv combines configuration, theme and working
 * folder into an Env, and AdaptToBackground later replaces its styles once the terminal's
 * background is known. The second stage reuses the theme held in the first stage's styles, so it
 * needs a loaded Env. LoadEnv stops at the first error, except that settings which cannot be saved
 * only cause a warning on standard error.
 */
#include "cli/env.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdio>
#include <mutex>

#include "core/quote.hpp"
#include "platform/files.hpp"
#include "platform/interactive.hpp"
#include "style/style.hpp"
#include "ui/background.hpp"
#include "ui/chrome.hpp"

namespace dovrel::cli {

namespace {

// Said once a run, however often the environment is loaded.
void WarnUnsaved(const Error& why) {
  static std::once_flag said;
  std::call_once(said, [&] {
    // The configured theme has not been looked up yet, so the warning uses a built-in one, without
    // nerd-font glyphs.
    ui::Styles styles = ui::NewStyles(false, MustTheme("dovrel"));
    fmt::print(stderr, "\n  {}\n",
               styles.warning.Render(
                   style::Sanitize("settings cannot be saved, running with the defaults: " + why.Message(), false)));
    std::fflush(stderr);
  });
}

}  // namespace

Result<Env> LoadEnv(std::string_view theme, config::ProjectTrust trust) {
  auto cwd = platform::CurrentDir();
  if (!cwd) return Fail(Error::Wrap("resolve working directory", cwd.error()));
  config::Loaded loaded = config::Load(*cwd, trust);
  if (loaded.err) return Fail(*loaded.err);
  if (loaded.unsaved) WarnUnsaved(*loaded.unsaved);
  // The flag wins over the files; the name is checked below, not by Validate.
  if (!theme.empty()) loaded.cfg.theme = std::string(theme);
  auto [found, ok] = ui::ThemeByName(loaded.cfg.theme);
  if (!ok) {
    return Fail(fmt::format("unknown theme {} (available: [{}])", QuoteShort(loaded.cfg.theme),
                            fmt::join(ui::ThemeNames(), " ")));
  }
  // Must come before the return below, which moves cfg away.
  ui::Styles styles = ui::NewStyles(loaded.cfg.nerd_font, found);
  return Env{.cfg = std::move(loaded.cfg),
             .styles = std::move(styles),
             .cwd = std::move(*cwd),
             .held = std::move(loaded.held),
             .declined = loaded.declined,
             .profile = style::CurrentProfile()};
}

void AdaptToBackground(Env& e) {
  if (!IsInteractive()) return;
  e.background = ui::DetectBackground(e.cfg.background);
  e.styles = ui::ChromeStyles(e.cfg.nerd_font, e.styles.theme, e.background);
}

ui::Theme MustTheme(std::string_view name) {
  auto [theme, ok] = ui::ThemeByName(name);
  return ok ? theme : ui::Theme{};
}

bool IsInteractive() { return platform::StdoutIsInteractive(); }

}  // namespace dovrel::cli
