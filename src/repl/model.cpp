// Building the chat model and the small operations the other files share.
#include <algorithm>
#include <utility>

#include "history/history.hpp"
#include "repl/model.hpp"

namespace dovrel::repl {

model::model(Context c, Options o) : ctx(std::move(c)), opt(std::move(o)) {
  input.Placeholder = "Ask anything  ·  / for commands  ·  @ to attach a file";
  input.Prompt = "❯ ";
  input.CharLimit = 32000;
  input.SetHeight(1);
  // "enter" sends; a line break takes alt+enter or ctrl+j.
  input.Keys.InsertNewline = {"alt+enter", "ctrl+j"};
  input.Focus();
  modelName = opt.Model;
  sessionID = dovrel::history::NewID();
  usage = opt.Usage;
  setStyles(opt.Styles);
}

model::~model() { stopTask(); }

// The input's cursor is the terminal's own: nothing to start.
runtime::Cmd model::Init() { return {}; }

void model::setStyles(ui::Styles styles) {
  s = std::move(styles);
  input.FocusedStyle.Prompt = s.Primary;
  input.BlurredStyle.Prompt = s.Subtle;
  // The cursor line keeps the widget's plain look: no background band.
  input.FocusedStyle.CursorLine = style::Style();
  input.FocusedStyle.Placeholder = s.Subtle;
  input.FocusedStyle.Text = s.Text;
}

void model::resizeInput() { input.SetHeight(std::clamp(input.LineCount(), 1, 8)); }

void model::closeMenu() {
  menu.reset();
  input.Focus();
}

std::string model::lastAnswer() const {
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if (it->Role == "assistant") return it->Content;
  }
  return {};
}

runtime::Cmd model::fetchModels() {
  return [client = opt.Client, parent = ctx]() -> runtime::Msg {
    CancelScope scope(parent, std::chrono::seconds(10));
    auto list = client->Models(scope.context());
    if (!list) return list.error();
    return modelsMsg{std::move(*list)};
  };
}

runtime::Cmd model::frameTick() {
  return runtime::Tick(kFramePeriod, [](Clock::time_point at) { return runtime::Msg(frameMsg{at}); });
}

runtime::Cmd model::waitEvent(std::shared_ptr<eventQueue> q) {
  return [q = std::move(q)]() -> runtime::Msg {
    auto next = q->Receive();
    return next ? std::move(*next) : runtime::Msg{};
  };
}

runtime::Cmd model::startTicking() {
  if (ticking) return {};
  ticking = true;
  return frameTick();
}

void model::stopTask() {
  if (cancel) cancel();
  if (events) events->Abandon();
  if (task_.joinable()) task_.join();
}

}  // namespace dovrel::repl
