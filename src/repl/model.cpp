// Building the chat screen and the operations its parts and commands share.
#include "repl/model.hpp"

#include <algorithm>
#include <utility>

#include "style/style.hpp"

namespace dovrel::repl {

Model::Model(Context c, Options o) : ctx(std::move(c)), opt(std::move(o)), saves(opt.services.store.save) {
  input.placeholder = "Ask anything  ·  / for commands  ·  @ to attach a file";
  input.prompt = "❯ ";
  input.char_limit = 32000;
  input.SetHeight(1);
  // "enter" sends; a line break takes alt+enter or ctrl+j, and shift+enter
  // where the terminal tells it from enter (the kitty keyboard protocol).
  input.keys.insert_newline = {"alt+enter", "ctrl+j", "shift+enter"};
  input.pastes = opt.pastes;
  input.Focus();
  typing.ahead.enabled = opt.type_ahead;
  chat.model_name = opt.model;
  turn.notifier.after = std::chrono::seconds(opt.notify_after);
  turn.notifier.osc9 = TerminalShowsOsc9();
  turn.notifier.command = CommandWords(opt.notify_command);
  display.clock = opt.services.now;
  display.background = opt.background;
  display.profile = opt.profile;
  display.plain = opt.plain;
  SetStyles(opt.styles);
  if (opt.resume) {
    // Said in the notice; the last answer is not printed again before the screen has its width.
    (void)Resume(std::move(*opt.resume));
    opt.resume.reset();
  } else {
    chat.session_id = opt.services.store.new_id();
  }
  if (opt.services.input_log) typing.history.Load(opt.services.input_log());
  account.usage = opt.usage;
  display.ReadClock();
}

Model::~Model() { turn.Cancel(); }

// The input's cursor is the terminal's own; the project files are walked
// ahead of the first "@".
runtime::Cmd Model::Init() { return Palette::WalkAheadSoon(opt.cwd); }

void Model::SetStyles(ui::Styles styles) {
  display.SetStyles(display.plain ? ui::PlainStyles(std::move(styles)) : std::move(styles));
  const ui::Styles& s = display.s;
  input.focused_style.prompt = s.primary;
  input.blurred_style.prompt = s.subtle;
  // The cursor line keeps the widget's plain look: no background band.
  input.focused_style.cursor_line = style::Style();
  input.focused_style.placeholder = s.subtle;
  input.focused_style.text = s.text;
}

void Model::OpenMenu(Menu m) {
  if (!menus.Open(std::move(m))) {
    notice = display.s.muted.Render("nothing to show");
    return;
  }
  input.Blur();
}

runtime::Cmd Model::SwitchModel(std::string_view alias) {
  const std::string shown = style::Sanitize(alias, false);
  const auto found = std::ranges::find(opt.models, alias, &api::Model::alias);
  if (found == opt.models.end()) {
    notice = display.s.warning.Render("unknown model " + shown) + display.s.muted.Render(" · F3 to pick");
    return {};
  }
  if (!found->allowed) {
    notice = display.s.warning.Render(shown + " needs the " + style::Sanitize(style::Upper(found->min_plan), false) +
                                      " plan") +
             display.s.muted.Render(" · /upgrade");
    return {};
  }
  if (!found->available) {
    notice = display.s.warning.Render(shown + " is coming soon");
    return {};
  }
  chat.model_name = found->alias;
  notice = display.s.success.Render("✓ switched to " + shown);
  return [save = opt.services.local.save_model, alias = chat.model_name, muted = display.s.muted]() -> runtime::Msg {
    auto saved = save(alias);
    if (saved) return {};
    return NoticeMsg{muted.Render(" (not saved: " + style::Sanitize(saved.error().Message(), false) + ")"), true};
  };
}

runtime::Cmd Model::Save(int new_turns) { return saves.Save(chat, opt.cwd, new_turns); }

std::optional<Error> Model::SaveAtExit() {
  typing.history.keeper.KeepAtExit(opt.services.keep_input);
  if (turn.Abandon(chat)) saves.Queue(chat, opt.cwd);  // as "esc" would save it
  return saves.SaveAtExit(chat);
}

}  // namespace dovrel::repl
