// Key bindings of the chat screen: menu first, then the palette, then the
// screen's own keys; everything else edits the input.
#include <chrono>
#include <utility>
#include <variant>

#include "config/config.hpp"
#include "core/quote.hpp"
#include "repl/external_editor.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "runtime/as.hpp"
#include "runtime/key_decoder.hpp"
#include "ui/theme.hpp"

namespace dovrel::repl {
namespace {

constexpr auto kQuitWindow = std::chrono::seconds(2);

}  // namespace

runtime::Cmd Model::OnKey(const runtime::KeyMsg& key) {
  // No alt+character is bound here but the input's own: any other is esc
  // pressed just before the character, both in one read ("esc /exit").
  if (!input.Keys.Binds(key.key)) {
    if (const auto keys = runtime::SplitEscPrefix(key)) return runtime::Batch({OnKey((*keys)[0]), OnKey((*keys)[1])});
  }
  if (menus.IsOpen()) return OnMenuKey(key);
  if (search) return OnSearchKey(key);
  if (key.key == "ctrl+x") {
    after_ctrl_x = true;
    return {};
  }
  if (const bool prefixed = std::exchange(after_ctrl_x, false);
      key.key == "ctrl+g" || (prefixed && key.key == "ctrl+e")) {
    return turn.streaming ? runtime::Cmd{} : OpenEditor(opt.Services, input);
  }

  // The palette as the last update left it: the input has not changed since.
  if (!turn.streaming && !palette.entries.empty()) {
    if (auto handled = palette.OnKey(key, input)) return *handled == PaletteKey::Submit ? Submit() : runtime::Cmd{};
  }

  const std::string& k = key.key;
  if (k == "enter") return Submit();
  if (k == "esc") {
    turn.Cancel();
    return {};
  }
  if (k == "ctrl+c") return OnCtrlC();
  if (k == "f2") return turn.streaming ? runtime::Cmd{} : Command("/menu");
  if (k == "f3" || k == "ctrl+t") return turn.streaming ? runtime::Cmd{} : Command("/model");
  if (k == "ctrl+r") {
    if (!turn.streaming && !inputs.entries.empty()) search = HistorySearch::Open(inputs.entries);
    return {};
  }
  if ((k == "up" || k == "down") && input.LineCount() <= 1 && !inputs.entries.empty()) {
    inputs.Browse(k == "up" ? Direction::Up : Direction::Down, input);
    return {};
  }

  // Only keys that reach the input disarm the double ctrl+c.
  quit_armed_at = {};
  palette.pos = 0;
  input.Update(key);
  ResizeInput(input);
  return {};
}

runtime::Cmd Model::OnSearchKey(const runtime::KeyMsg& key) {
  switch (search->OnKey(key, inputs.entries)) {
    case HistorySearch::Step::Searching:
      return {};
    case HistorySearch::Step::Take:
      input.SetValue(inputs.entries[static_cast<size_t>(search->match)]);
      inputs.pos = search->match;
      ResizeInput(input);
      break;
    case HistorySearch::Step::Cancel:
      break;
  }
  search.reset();
  return {};
}

runtime::Cmd Model::OnMenuKey(const runtime::KeyMsg& key) {
  Menus::Outcome out = menus.OnKey(key);
  if (out.closed) input.Focus();
  if (!out.chosen) return {};
  return OnChoice(*out.chosen);
}

runtime::Cmd Model::OnChoice(const MenuChoice& choice) {
  const MenuItem& row = choice.row;
  const runtime::Overloaded picks{
      [&](const PickCommand&) { return Command(row.Value); },
      [&](const PickModel&) {
        SwitchModel(row.Value);
        return runtime::Cmd{};
      },
      [&](const PickTheme&) {
        auto [theme, found] = ui::ThemeByName(row.Value);
        if (!found) return runtime::Cmd{};
        SetStyles(ui::NewStyles(opt.NerdFont, theme));
        (void)config::SaveUserSetting("theme", Quote(theme.Name));  // the new look holds either way
        notice = s.Success.Render("✓ theme " + theme.Name);
        return runtime::Cmd{};
      },
      [&](const PickSession& picked) { return Resume(*picked.saved, row.Value); },
  };
  return std::visit(picks, choice.purpose);
}

runtime::Cmd Model::OnCtrlC() {
  if (turn.streaming) {
    turn.Cancel();
    return {};
  }
  if (!input.Value().empty()) {
    input.Reset();
    ResizeInput(input);
    return {};
  }
  ReadClock();
  if (quit_armed_at != Clock::time_point{} && now - quit_armed_at < kQuitWindow) return runtime::Quit();
  quit_armed_at = now;
  notice = s.Muted.Render("press ctrl+c again to exit");
  return {};
}

}  // namespace dovrel::repl
