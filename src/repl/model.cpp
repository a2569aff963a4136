// Building the chat model and the small operations the other files share.
#include <algorithm>
#include <utility>

#include "history/history.hpp"
#include "repl/model.hpp"

namespace dovrel::repl {

Model::Model(Context c, Options o) : ctx(std::move(c)), opt(std::move(o)) {
  input.Placeholder = "Ask anything  ·  / for commands  ·  @ to attach a file";
  input.Prompt = "❯ ";
  input.CharLimit = 32000;
  input.SetHeight(1);
  // "enter" sends; a line break takes alt+enter or ctrl+j.
  // shift+enter only where the terminal tells it from enter (the kitty protocol).
  input.Keys.InsertNewline = {"alt+enter", "ctrl+j", "shift+enter"};
  input.Pastes = opt.Pastes;
  input.Focus();
  model_name = opt.Model;
  session_id = opt.Services.NewID();
  if (opt.Services.InputLog) input_hist = opt.Services.InputLog();
  hist_pos = static_cast<int>(input_hist.size());
  usage = opt.Usage;
  SetStyles(opt.Styles);
  ReadClock();
}

Model::~Model() { CancelTurn(); }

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

void Model::ResizeInput() { input.SetHeight(std::clamp(input.LineCount(), 1, 8)); }

void Model::CloseMenu() {
  menu.reset();
  input.Focus();
}

std::string Model::LastAnswer() const {
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if (it->Role == "assistant") return it->Content;
  }
  return {};
}

runtime::Cmd Model::FetchModels() {
  return [models = opt.Services.Models, parent = ctx]() -> runtime::Msg {
    CancelScope scope(parent, std::chrono::seconds(10));
    auto list = models(scope.context());
    if (!list) return list.error();
    return ModelsMsg{std::move(*list)};
  };
}

runtime::Cmd Model::FrameTick() {
  return runtime::Tick(kFramePeriod, [](Clock::time_point at) { return runtime::Msg(FrameMsg{at}); });
}

void Model::ReadClock() { now = opt.Services.Now(); }

runtime::Cmd Model::StartTicking() {
  if (ticking) return {};
  ticking = true;
  return FrameTick();
}

}  // namespace dovrel::repl
