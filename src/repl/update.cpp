// The update loop: every message of the chat screen arrives here, one at a
// time, and is routed to the operation that owns it.
#include <algorithm>

#include "repl/model.hpp"
#include "style/style.hpp"

namespace dovrel::repl {

runtime::Cmd Model::Update(const runtime::Msg& msg) {
  if (const auto* size = std::any_cast<runtime::WindowSizeMsg>(&msg)) return OnWindowSize(*size);
  if (const auto* key = std::any_cast<runtime::KeyMsg>(&msg)) return OnKey(*key);
  if (const auto* tick = std::any_cast<FrameMsg>(&msg)) return OnFrame(*tick);
  if (const auto* delta = std::any_cast<DeltaMsg>(&msg)) return OnDelta(*delta);
  if (const auto* done = std::any_cast<DoneMsg>(&msg)) return OnDone(*done);
  if (const auto* compacted = std::any_cast<CompactMsg>(&msg)) {
    OnCompact(compacted->summary, compacted->err);
    return {};
  }
  if (const auto* catalogue = std::any_cast<ModelsMsg>(&msg)) {
    opt.Models = catalogue->models;
    if (!pick_after_fetch) return {};
    pick_after_fetch = false;
    if (opt.Models.empty()) {
      notice = s.Muted.Render("nothing to show");
      return {};
    }
    return CmdModel("");
  }
  if (const auto* u = std::any_cast<UsageMsg>(&msg)) {
    usage = api::Usage{u->Plan,         u->Period,   u->CreditsUsed, u->CreditsTotal,
                       u->CreditsRemaining, u->ResetsAt, u->RPM};
    return runtime::Println(UsageCard());
  }
  if (const auto* out = std::any_cast<LoggedOutMsg>(&msg)) {
    if (out->err) {
      SetError(*out->err);
      return {};
    }
    return runtime::Sequence({runtime::Println(s.Success.Render("  ✓ signed out")), runtime::Quit()});
  }
  if (const auto* err = std::any_cast<Error>(&msg)) {
    SetError(*err);
    return {};
  }
  if (std::any_cast<runtime::PasteMsg>(&msg) != nullptr) {
    // A pasted block may bring several lines: let the box grow with them.
    auto cmd = ToWidget(msg);
    ResizeInput();
    return cmd;
  }
  return ToWidget(msg);
}

runtime::Cmd Model::OnWindowSize(const runtime::WindowSizeMsg& size) {
  w = size.width;
  h = size.height;
  input.SetWidth(std::max(w - 8, 10));
  md = NewRenderer(w, s.Theme);
  if (answer_stream) answer_stream->Resize(RendererOptions(w, s.Theme));
  dirty = true;
  return {};
}

runtime::Cmd Model::OnFrame(const FrameMsg& f) {
  ++frame;
  if (streaming && dirty && !answer.empty()) {
    dirty = false;
    if (!answer_stream) {
      live = Render(answer);
    } else {
      // A long answer's final blocks go to the scroll-back as they complete.
      std::string above = answer_stream->Frame(AnswerBudget(), s.Secondary.Render("◆ " + model_name));
      live = answer_stream->Live();
      if (!above.empty()) return runtime::Batch({runtime::Println(std::move(above)), FrameTick()});
    }
  }
  if (!streaming && f.at >= retry_until) {
    ticking = false;
    return {};
  }
  return FrameTick();
}

runtime::Cmd Model::ToWidget(const runtime::Msg& msg) {
  input.Update(msg);
  return {};
}

void Model::SetError(const Error& err) {
  // Error texts may carry the service's own words: never let them drive the terminal.
  notice = s.Error.Render("✗ " + style::Sanitize(err.Message(), false));
}

}  // namespace dovrel::repl
