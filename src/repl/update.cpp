// The update loop: every message of the chat screen arrives here, one at a
// time, and is routed to the operation that owns it.
#include <algorithm>
#include <variant>

#include "repl/model.hpp"
#include "repl/pasted.hpp"
#include "runtime/as.hpp"
#include "style/style.hpp"

namespace dovrel::repl {

runtime::Cmd Model::Update(const runtime::Msg& msg) {
  const std::optional<ChatMsg> typed = runtime::As<ChatMsg>(msg);
  // A message of no kind this screen knows is dropped: never guessed to be input.
  if (!typed) return {};
  const runtime::Overloaded handlers{
      [this](const runtime::KeyMsg& key) { return OnKey(key); },
      [this](const runtime::PasteMsg& paste) { return OnPaste(paste); },
      [this](const runtime::WindowSizeMsg& size) { return OnWindowSize(size); },
      [this](const FrameMsg& tick) { return OnFrame(tick); },
      [this](const DeltaMsg& delta) { return OnDelta(delta); },
      [this](const DoneMsg& done) { return OnDone(done); },
      [this](const CompactMsg& compacted) { return OnCompacted(compacted); },
      [this](const ModelsMsg& catalogue) { return OnModels(catalogue); },
      [this](const UsageMsg& fresh) { return OnUsage(fresh); },
      [this](const LoggedOutMsg& out) { return OnLoggedOut(out); },
      [this](const FilesMsg& listed) { return OnFiles(listed); },
      [this](const CopiedMsg& copied) { return OnCopied(copied); },
      [this](const SavedMsg& saved) { return OnSaved(saved); },
      [this](const Error& err) { return OnError(err); },
  };
  runtime::Cmd cmd = std::visit(handlers, *typed);
  runtime::Cmd listing = SyncPalette();
  if (!listing) return cmd;
  return runtime::Batch({std::move(cmd), std::move(listing)});
}

runtime::Cmd Model::OnPaste(const runtime::PasteMsg& paste) {
  if (!input.Focused()) return {};
  const widget::PasteOutcome pasted = input.Paste(paste.text);
  if (pasted.kind == widget::PasteOutcome::Kind::Refused) notice = s.Warning.Render(PasteRefusal(pasted));
  // A pasted block may bring several lines: let the box grow with them.
  ResizeInput();
  return {};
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
  now = f.at;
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

runtime::Cmd Model::OnCompacted(const CompactMsg& compacted) { return OnCompact(compacted.summary, compacted.err); }

runtime::Cmd Model::OnModels(const ModelsMsg& catalogue) {
  opt.Models = catalogue.models;
  if (!pick_after_fetch) return {};
  pick_after_fetch = false;
  if (opt.Models.empty()) {
    notice = s.Muted.Render("nothing to show");
    return {};
  }
  return CmdModel("");
}

runtime::Cmd Model::OnUsage(const UsageMsg& fresh) {
  usage = api::Usage{fresh.Plan,     fresh.Period, fresh.CreditsUsed, fresh.CreditsTotal, fresh.CreditsRemaining,
                     fresh.ResetsAt, fresh.RPM};
  return runtime::Println(UsageCard());
}

runtime::Cmd Model::OnLoggedOut(const LoggedOutMsg& out) {
  if (out.err) return OnError(*out.err);
  return runtime::Sequence({runtime::Println(s.Success.Render("  ✓ signed out")), runtime::Quit()});
}

runtime::Cmd Model::OnFiles(const FilesMsg& listed) {
  listing_files = false;
  // A list of the folder left by /cd meanwhile is stale: the next "@" lists the new one.
  if (listed.cwd == opt.Cwd) files = listed.files;
  return {};
}

runtime::Cmd Model::OnCopied(const CopiedMsg& copied) {
  if (copied.terminal) {
    // Written by the loop, between two frames.
    notice = s.Success.Render(copied.done);
    return runtime::WriteTerminal(*copied.terminal);
  }
  notice = copied.err ? s.Error.Render("✗ clipboard: " + copied.err->Message()) : s.Success.Render(copied.done);
  return {};
}

runtime::Cmd Model::OnError(const Error& err) {
  SetError(err);
  return {};
}

runtime::Cmd Model::SyncPalette() {
  palette.clear();
  if (streaming || menu) return {};
  palette = Suggestions();
  if (!palette.empty()) suggest_pos = std::min(suggest_pos, static_cast<int>(palette.size()) - 1);
  if (files || listing_files || !WantsFiles(input.Value())) return {};
  listing_files = true;
  return [list = opt.Services.Files, cwd = opt.Cwd]() -> runtime::Msg { return FilesMsg{cwd, list(cwd)}; };
}

void Model::SetError(const Error& err) {
  // Error texts may carry the service's own words: never let them drive the terminal.
  notice = s.Error.Render("✗ " + style::Sanitize(err.Message(), false));
}

}  // namespace dovrel::repl
