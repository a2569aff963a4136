// The update loop: every message of the chat screen arrives here, one at a
// time, and is routed to the operation that owns it.
#include <algorithm>

#include "repl/model.hpp"
#include "style/style.hpp"

namespace dovrel::repl {

runtime::Cmd model::Update(const runtime::Msg& msg) {
  if (const auto* size = std::any_cast<runtime::WindowSizeMsg>(&msg)) return onWindowSize(*size);
  if (const auto* key = std::any_cast<runtime::KeyMsg>(&msg)) return onKey(*key);
  if (const auto* tick = std::any_cast<frameMsg>(&msg)) return onFrame(*tick);
  if (const auto* delta = std::any_cast<deltaMsg>(&msg)) {
    answer += delta->Content;
    if (answer_stream) answer_stream->Append(delta->Content);
    reasoning += delta->Reasoning;
    dirty = true;
    return waitEvent(events);
  }
  if (const auto* done = std::any_cast<doneMsg>(&msg)) return finish(done->usage, done->err);
  if (const auto* compacted = std::any_cast<compactMsg>(&msg)) {
    onCompact(compacted->summary, compacted->err);
    return {};
  }
  if (const auto* catalogue = std::any_cast<modelsMsg>(&msg)) {
    opt.Models = catalogue->models;
    if (!pickAfterFetch) return {};
    pickAfterFetch = false;
    if (opt.Models.empty()) {
      notice = s.Muted.Render("nothing to show");
      return {};
    }
    return cmdModel("");
  }
  if (const auto* u = std::any_cast<usageMsg>(&msg)) {
    usage = api::Usage{u->Plan,         u->Period,   u->CreditsUsed, u->CreditsTotal,
                       u->CreditsRemaining, u->ResetsAt, u->RPM};
    return runtime::Println(usageCard());
  }
  if (const auto* out = std::any_cast<loggedOutMsg>(&msg)) {
    if (out->err) {
      setError(*out->err);
      return {};
    }
    return runtime::Sequence({runtime::Println(s.Success.Render("  ✓ signed out")), runtime::Quit()});
  }
  if (const auto* err = std::any_cast<Error>(&msg)) {
    setError(*err);
    return {};
  }
  if (std::any_cast<runtime::PasteMsg>(&msg) != nullptr) {
    // A pasted block may bring several lines: let the box grow with them.
    auto cmd = toWidget(msg);
    resizeInput();
    return cmd;
  }
  return toWidget(msg);
}

runtime::Cmd model::onWindowSize(const runtime::WindowSizeMsg& size) {
  w = size.width;
  h = size.height;
  input.SetWidth(std::max(w - 8, 10));
  md = newRenderer(w);
  if (answer_stream) answer_stream->Resize(RendererOptions(w));
  dirty = true;
  return {};
}

runtime::Cmd model::onFrame(const frameMsg& f) {
  ++frame;
  if (streaming && dirty && !answer.empty()) {
    dirty = false;
    if (!answer_stream) {
      live = render(answer);
    } else {
      // A long answer's final blocks go to the scroll-back as they complete.
      std::string above = answer_stream->Frame(AnswerBudget(), s.Secondary.Render("◆ " + modelName));
      live = answer_stream->Live();
      if (!above.empty()) return runtime::Batch({runtime::Println(std::move(above)), frameTick()});
    }
  }
  if (!streaming && f.at >= retryUntil) {
    ticking = false;
    return {};
  }
  return frameTick();
}

runtime::Cmd model::toWidget(const runtime::Msg& msg) { return input.Update(msg); }

void model::setError(const Error& err) {
  // Error texts may carry the service's own words: never let them drive the terminal.
  notice = s.Error.Render("✗ " + style::Sanitize(err.Message(), false));
}

}  // namespace dovrel::repl
