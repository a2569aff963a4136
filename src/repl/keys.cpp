// Key bindings of the chat screen: menu first, then the palette, then the
// screen's own keys; everything else edits the input.
#include <chrono>
#include <utility>
#include <variant>

#include "core/quote.hpp"
#include "repl/external_editor.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "runtime/as.hpp"
#include "runtime/key_decoder.hpp"
#include "ui/chrome.hpp"
#include "ui/theme.hpp"

namespace dovrel::repl {
namespace {

constexpr auto kQuitWindow = std::chrono::seconds(2);

}  // namespace

runtime::Cmd Model::OnKey(const runtime::KeyMsg& key) {
  // No alt+character is bound here but the input's own: any other is esc
  // pressed just before the character, both in one read ("esc /exit").
  if (!input.keys.Binds(key.key)) {
    if (const auto keys = runtime::SplitEscPrefix(key)) return runtime::Batch({OnKey((*keys)[0]), OnKey((*keys)[1])});
  }
  if (menus.IsOpen()) return OnMenuKey(key);
  if (proposals.asking != Proposals::Question::None) return OnQuestionKey(key);
  if (proposals.running && (key.key == "esc" || key.key == "ctrl+c")) {
    proposals.Stop();
    return {};
  }
  if (sessions.IsOpen()) return OnSessionsKey(key);
  if (search) return OnSearchKey(key);
  if (key.key == "ctrl+x") {
    after_ctrl_x = true;
    return {};
  }
  if (const bool prefixed = std::exchange(after_ctrl_x, false);
      key.key == "ctrl+g" || (prefixed && key.key == "ctrl+e")) {
    return turn.streaming ? runtime::Cmd{} : OpenEditor(opt.services, input);
  }

  // The palette as the last update left it: the input has not changed since.
  if (!turn.streaming && !palette.entries.empty()) {
    if (auto handled = palette.OnKey(key, input)) return *handled == PaletteKey::Submit ? Submit() : runtime::Cmd{};
  }

  const std::string& k = key.key;
  if (k == "enter") {
    if (turn.streaming && ahead.enabled) {
      ahead.Queue(input);
      return {};
    }
    if (input.Value().empty()) {
      if (auto next = ahead.Resume()) return SubmitText(std::move(*next));
    }
    return Submit();
  }
  if (k == "esc") {
    // The first esc stops the answer (what was typed ahead waits), the next
    // one drops the queue.
    if (turn.streaming && !ahead.waiting) {
      turn.Cancel();
      if (!ahead.queued.empty()) ahead.waiting = true;
      return {};
    }
    if (!ahead.Clear()) turn.Cancel();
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
      [&](const PickCommand&) { return Command(row.value); },
      [&](const PickModel&) { return SwitchModel(row.value); },
      [&](const PickTheme&) {
        auto [theme, found] = ui::ThemeByName(row.value);
        if (!found) return runtime::Cmd{};
        SetStyles(ui::ChromeStyles(opt.nerd_font, theme));
        // The new look holds for this run either way; only a save makes it last.
        return runtime::Cmd([save = opt.services.save_setting, name = theme.name, st = display.s]() -> runtime::Msg {
          if (auto saved = save("theme", Quote(name)); !saved) {
            return NoticeMsg{st.warning.Render("theme " + name + " for this run only") +
                             st.muted.Render(" (not saved: " + style::Sanitize(saved.error().Message(), false) + ")")};
          }
          return NoticeMsg{st.success.Render("✓ theme " + name)};
        });
      },
  };
  return std::visit(picks, choice.purpose);
}

runtime::Cmd Model::OnCtrlC() {
  if (turn.streaming) {
    turn.Cancel();
    if (!ahead.queued.empty()) ahead.waiting = true;
    return {};
  }
  if (!input.Value().empty()) {
    input.Reset();
    ResizeInput(input);
    return {};
  }
  ReadClock();
  if (quit_armed_at != Clock::time_point{} && display.now - quit_armed_at < kQuitWindow) return runtime::Quit();
  quit_armed_at = display.now;
  notice = display.s.muted.Render("press ctrl+c again to exit");
  return {};
}

}  // namespace dovrel::repl
