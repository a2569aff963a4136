// Key bindings of the chat screen: menu first, then the palette, then the
// screen's own keys; everything else edits the input.
#include <utility>
#include <variant>

#include "core/quote.hpp"
#include "repl/commands.hpp"
#include "repl/external_editor.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "runtime/as.hpp"
#include "runtime/key_decoder.hpp"
#include "ui/chrome.hpp"
#include "ui/theme.hpp"

namespace dovrel::repl {

runtime::Cmd Model::OnKey(const runtime::KeyMsg& key) {
  // No alt+character is bound here but the input's own: any other is esc
  // pressed just before the character, both in one read ("esc /exit").
  if (!input.keys.Binds(key.key)) {
    if (const auto keys = runtime::SplitEscPrefix(key)) return runtime::Batch({OnKey((*keys)[0]), OnKey((*keys)[1])});
  }
  if (key.key != "esc") rewind.Disarm();
  if (menus.IsOpen()) {
    // Plain mode chooses by the number typed.
    const auto menu_key = display.plain ? plain.NumberKey(key, menus.open->items.size(), menus.open->cursor) : key;
    if (!menu_key) return {};
    Menus::Outcome out = menus.OnKey(*menu_key);
    if (out.closed) input.Focus();
    return out.chosen ? OnChoice(*out.chosen) : runtime::Cmd{};
  }
  if (proposals.asking != Proposals::Question::None) {
    return proposals.OnQuestionKey(key, ctx, opt.cwd, chat.session_id, display.s, notice);
  }
  if (proposals.running && (key.key == "esc" || key.key == "ctrl+c")) {
    proposals.Stop();
    return {};
  }
  if (sessions.IsOpen()) {
    const auto picker_key = display.plain ? plain.NumberKey(key, sessions.hits.size(), sessions.cursor) : key;
    return picker_key ? OnSessions(sessions.OnKey(*picker_key, opt.services)) : runtime::Cmd{};
  }
  if (typing.search) {
    typing.OnSearchKey(key, input);
    return {};
  }
  if (key.key == "ctrl+x") {
    typing.after_ctrl_x = true;
    return {};
  }
  if (const bool prefixed = std::exchange(typing.after_ctrl_x, false);
      key.key == "ctrl+g" || (prefixed && key.key == "ctrl+e")) {
    return turn.streaming ? runtime::Cmd{} : OpenEditor(opt.services, input);
  }

  // The palette as the last update left it: the input has not changed since.
  if (!turn.streaming && !palette.entries.empty()) {
    if (auto handled = palette.OnKey(key, input)) return *handled == PaletteKey::Submit ? Submit() : runtime::Cmd{};
  }

  const std::string& k = key.key;
  if (k == "enter") {
    if (turn.streaming && typing.ahead.enabled) {
      typing.ahead.Queue(input);
      return {};
    }
    if (input.Value().empty()) {
      if (auto next = typing.ahead.Resume()) return SubmitText(std::move(*next));
    }
    return Submit();
  }
  if (k == "esc") {
    // The first esc stops the answer (what was typed ahead waits), the next
    // one drops the queue.
    if (turn.streaming && !typing.ahead.waiting) {
      turn.Cancel();
      if (!typing.ahead.queued.empty()) typing.ahead.waiting = true;
      return {};
    }
    if (typing.ahead.Clear()) return {};
    turn.Cancel();
    display.ReadClock();
    if (!turn.streaming && input.Value().empty() && rewind.OnEsc(display.now)) return CmdRewind(*this, "");
    return {};
  }
  if (k == "ctrl+c") return OnCtrlC();
  if (k == "f2") return turn.streaming ? runtime::Cmd{} : Command("/menu");
  if (k == "f3" || k == "ctrl+t") return turn.streaming ? runtime::Cmd{} : Command("/model");
  if (k == "f4") return Command("/status");
  if (k == "ctrl+r") {
    if (!turn.streaming) typing.OpenSearch();
    return {};
  }
  if ((k == "up" || k == "down") && input.LineCount() <= 1 && !typing.history.entries.empty()) {
    typing.history.Browse(k == "up" ? Direction::Up : Direction::Down, input);
    return {};
  }

  // Only keys that reach the input disarm the double ctrl+c.
  typing.Disarm();
  palette.pos = 0;
  input.Update(key);
  ResizeInput(input);
  return {};
}

runtime::Cmd Model::OnChoice(const MenuChoice& choice) {
  const MenuItem& row = choice.row;
  const runtime::Overloaded picks{
      [&](const PickCommand&) { return Command(row.value); },
      [&](const PickModel&) { return SwitchModel(row.value); },
      [&](const PickRewind&) {
        if (!rewind.Choose(row, chat, input))
          notice = display.s.muted.Render("the conversation changed meanwhile: /rewind again");
        return runtime::Cmd{};
      },
      [&](const PickTheme&) {
        auto [theme, found] = ui::ThemeByName(row.value);
        if (!found) return runtime::Cmd{};
        SetStyles(ui::ChromeStyles(opt.nerd_font, theme, opt.background));
        // The new look holds for this run either way; only a save makes it last.
        return runtime::Cmd([save = opt.services.local.save_setting, name = theme.name,
                             st = display.s]() -> runtime::Msg {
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
    if (!typing.ahead.queued.empty()) typing.ahead.waiting = true;
    return {};
  }
  if (rewind.Cancel(chat)) {
    input.Reset();
    ResizeInput(input);
    notice = display.s.muted.Render("rewind cancelled: the conversation goes on as it was");
    return {};
  }
  display.ReadClock();
  switch (typing.OnCtrlC(input, display.now)) {
    case Typing::CtrlC::Cleared:
      break;
    case Typing::CtrlC::Armed:
      notice = display.s.muted.Render("press ctrl+c again to exit");
      break;
    case Typing::CtrlC::Quit:
      return runtime::Quit();
  }
  return {};
}

}  // namespace dovrel::repl
