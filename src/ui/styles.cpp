#include "ui/styles.hpp"

#include "platform/terminal_info.hpp"

namespace dovrel::ui {
namespace {

style::Style Foreground(const std::string& hex) { return style::Style().Foreground(hex); }

}  // namespace

Styles NewStyles(bool nerd_font, const ui::Theme& theme) {
  return Styles{
      .theme = theme,
      .icons = NewIcons(nerd_font),
      .text = Foreground(theme.text),
      .muted = Foreground(theme.muted),
      .subtle = Foreground(theme.subtle),
      .primary = Foreground(theme.primary),
      .secondary = Foreground(theme.secondary),
      .accent = Foreground(theme.accent),
      .success = Foreground(theme.success),
      .warning = Foreground(theme.warning),
      .error = Foreground(theme.error),
      .bold = Foreground(theme.text).Bold(),
      .card = style::Style().RoundedBorder().BorderForeground(theme.secondary).Padding(1, 3),
  };
}

Styles PlainStyles(Styles styles) {
  styles.card = style::Style().Padding(1, 3);
  // Text in the terminal's own colour: what is typed and echoed is written
  // as it is, with nothing to take back around each key.
  styles.text = style::Style();
  styles.bold = style::Style().Bold();
  styles.icons.bar_full.clear();
  styles.icons.bar_empty.clear();
  styles.icons.rule.assign(1, '-');
  return styles;
}

style::Environment ReadEnvironment() {
  style::Environment env;
  env.is_terminal = platform::IsTerminal(1);
  env.term = platform::GetEnv("TERM").value_or("");
  env.colorterm = platform::GetEnv("COLORTERM").value_or("");
  env.no_color = !platform::GetEnv("NO_COLOR").value_or("").empty();
  return env;
}

std::function<void()> Setup() {
  std::function<void()> restore;
  style::Environment env = ReadEnvironment();
  // A console that refuses escape processing just keeps its mode; colour
  // detection below still runs on what the environment says.
  if (auto vt = platform::EnableVirtualTerminal()) {
    restore = std::move(vt->restore);
    env.native_console = vt->native_console;
  }
  style::SetProfile(style::DetectProfile(env));
  return [restore = std::move(restore)] {
    if (restore) restore();
  };
}

}  // namespace dovrel::ui
