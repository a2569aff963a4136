#include "cli/env.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/quote.hpp"
#include "platform/files.hpp"
#include "platform/interactive.hpp"

namespace dovrel::cli {

Result<Env> LoadEnv(std::string_view theme) {
  auto cwd = platform::CurrentDir();
  if (!cwd) return Fail(Error::Wrap("resolve working directory", cwd.error()));
  config::Loaded loaded = config::Load(*cwd);
  if (loaded.err) return Fail(*loaded.err);
  // The flag wins over the files; the name is checked below, not by Validate.
  if (!theme.empty()) loaded.cfg.theme = std::string(theme);
  auto [found, ok] = ui::ThemeByName(loaded.cfg.theme);
  if (!ok) {
    return Fail(fmt::format("unknown theme {} (available: [{}])", QuoteShort(loaded.cfg.theme),
                            fmt::join(ui::ThemeNames(), " ")));
  }
  ui::Styles styles = ui::NewStyles(loaded.cfg.nerd_font, found);
  return Env{std::move(loaded.cfg), std::move(styles), std::move(*cwd)};
}

ui::Theme MustTheme(std::string_view name) {
  auto [theme, ok] = ui::ThemeByName(name);
  return ok ? theme : ui::Theme{};
}

bool IsInteractive() { return platform::StdoutIsInteractive(); }

}  // namespace dovrel::cli
