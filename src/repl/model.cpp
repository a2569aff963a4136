// Building the chat screen and the operations its parts and commands share.
#include "repl/model.hpp"

#include <algorithm>
#include <utility>

#include "config/config.hpp"
#include "style/style.hpp"

namespace dovrel::repl {

std::string Conversation::LastAnswer() const {
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if (it->Role == "assistant") return it->Content;
  }
  return {};
}

void Conversation::DropUnanswered() {
  if (!history.empty() && history.back().Role == "user") history.pop_back();
}

Model::Model(Context c, Options o) : ctx(std::move(c)), opt(std::move(o)), saves(opt.Services.Save) {
  input.Placeholder = "Ask anything  ·  / for commands  ·  @ to attach a file";
  input.Prompt = "❯ ";
  input.CharLimit = 32000;
  input.SetHeight(1);
  // "enter" sends; a line break takes alt+enter or ctrl+j, and shift+enter
  // where the terminal tells it from enter (the kitty keyboard protocol).
  input.Keys.InsertNewline = {"alt+enter", "ctrl+j", "shift+enter"};
  input.Pastes = opt.Pastes;
  input.Focus();
  chat.model_name = opt.Model;
  chat.session_id = opt.Services.NewID();
  if (opt.Services.InputLog) inputs.Load(opt.Services.InputLog());
  usage = opt.Usage;
  SetStyles(opt.Styles);
  ReadClock();
}

Model::~Model() { turn.Cancel(); }

// The input's cursor is the terminal's own: nothing to start.
runtime::Cmd Model::Init() { return {}; }

void Model::SetStyles(ui::Styles styles) {
  s = std::move(styles);
  input.FocusedStyle.Prompt = s.Primary;
  input.BlurredStyle.Prompt = s.Subtle;
  // The cursor line keeps the widget's plain look: no background band.
  input.FocusedStyle.CursorLine = style::Style();
  input.FocusedStyle.Placeholder = s.Subtle;
  input.FocusedStyle.Text = s.Text;
  if (w > 0) md = NewRenderer(w, s.Theme);  // answers follow a theme switch
}

void Model::OpenMenu(Menu m) {
  if (!menus.Open(std::move(m))) {
    notice = s.Muted.Render("nothing to show");
    return;
  }
  input.Blur();
}

runtime::Cmd Model::FetchModels() {
  return [models = opt.Services.Models, parent = ctx]() -> runtime::Msg {
    CancelScope scope(parent, std::chrono::seconds(10));
    auto list = models(scope.context());
    if (!list) return list.error();
    return ModelsMsg{std::move(*list)};
  };
}

void Model::SwitchModel(std::string_view alias) {
  const std::string shown = style::Sanitize(alias, false);
  const auto found = std::ranges::find(opt.Models, alias, &api::Model::Alias);
  if (found == opt.Models.end()) {
    notice = s.Warning.Render("unknown model " + shown) + s.Muted.Render(" · F3 to pick");
    return;
  }
  if (!found->Allowed) {
    notice = s.Warning.Render(shown + " needs the " + style::Sanitize(style::Upper(found->MinPlan), false) + " plan") +
             s.Muted.Render(" · /upgrade");
    return;
  }
  if (!found->Available) {
    notice = s.Warning.Render(shown + " is coming soon");
    return;
  }
  chat.model_name = found->Alias;
  notice = s.Success.Render("✓ switched to " + shown);
  if (auto saved = config::SaveUserModel(chat.model_name); !saved) {
    notice += s.Muted.Render(" (not saved: " + style::Sanitize(saved.error().Message(), false) + ")");
  }
}

runtime::Cmd Model::Save(int new_turns) { return saves.Save(chat, opt.Cwd, new_turns); }

std::optional<Error> Model::SaveAtExit() {
  if (turn.Abandon(chat)) saves.Queue(chat, opt.Cwd);  // as "esc" would save it
  return saves.SaveAtExit(chat);
}

void Model::SetError(const Error& err) {
  // Error texts may carry the service's own words: never let them drive the terminal.
  notice = s.Error.Render("✗ " + style::Sanitize(err.Message(), false));
}

runtime::Cmd FrameTick() {
  return runtime::Tick(kFramePeriod, [](Clock::time_point at) { return runtime::Msg(FrameMsg{at}); });
}

void Model::ReadClock() { now = opt.Services.Now(); }

runtime::Cmd Model::StartTicking() {
  if (ticking) return {};
  ticking = true;
  return FrameTick();
}

}  // namespace dovrel::repl
