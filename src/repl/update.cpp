// The update loop: every message of the chat screen arrives here, one at a
// time, and goes to the part that owns it; what a part's handler leaves for
// the rest of the screen is applied here.
#include <fmt/format.h>

#include <algorithm>
#include <variant>

#include "repl/attachments.hpp"
#include "repl/cards.hpp"
#include "repl/external_editor.hpp"
#include "repl/model.hpp"
#include "repl/pasted.hpp"
#include "repl/strings.hpp"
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
      [this](const EditedMsg& edited) {
        if (const std::string why = TakeEdited(edited, input); !why.empty()) notice = s.Error.Render(why);
        ResizeInput(input);
        return runtime::Cmd{};
      },
      [this](const runtime::WindowSizeMsg& size) { return OnWindowSize(size); },
      [this](const FrameMsg& tick) { return OnFrame(tick); },
      [this](const DeltaMsg& delta) {
        turn.OnDelta(delta);
        return runtime::Cmd{};
      },
      [this](const DoneMsg& done) { return OnDone(done); },
      [this](const CompactMsg& compacted) { return OnCompacted(compacted); },
      [this](const ModelsMsg& catalogue) { return OnModels(catalogue); },
      [this](const UsageMsg& fresh) {
        usage = api::Usage{fresh.Plan,     fresh.Period, fresh.CreditsUsed, fresh.CreditsTotal, fresh.CreditsRemaining,
                           fresh.ResetsAt, fresh.RPM};
        return runtime::Println(UsageCard(usage, s));
      },
      [this](const LoggedOutMsg& out) { return OnLoggedOut(out); },
      [this](const FilesMsg& listed) {
        palette.OnFiles(listed, opt.Cwd);
        return runtime::Cmd{};
      },
      [this](const CopiedMsg& copied) { return OnCopied(copied); },
      [this](const SavedMsg& saved) { return OnSaved(saved); },
      [this](const Error& err) {
        SetError(err);
        return runtime::Cmd{};
      },
  };
  runtime::Cmd cmd = std::visit(handlers, *typed);
  runtime::Cmd listing = palette.Sync(input.Value(), turn.streaming || menus.IsOpen(), opt.Cwd, opt.Services.Files);
  if (!listing) return cmd;
  return runtime::Batch({std::move(cmd), std::move(listing)});
}

runtime::Cmd Model::OnWindowSize(const runtime::WindowSizeMsg& size) {
  w = size.width;
  h = size.height;
  input.SetWidth(std::max(w - 8, 10));
  md = NewRenderer(w, s.Theme);
  if (turn.answer_stream) turn.answer_stream->Resize(RendererOptions(w, s.Theme));
  turn.dirty = true;
  return {};
}

runtime::Cmd Model::OnFrame(const FrameMsg& f) {
  ++frame;
  now = f.at;
  // Lines of the live region an answer may fill before its final blocks move
  // to the scroll-back: the streaming area's own budget, and three lines in a
  // window too low for one.
  const int budget = std::max(h - 8, 3);
  std::string above = turn.OnFrame(budget, s.Secondary.Render("◆ " + chat.model_name),
                                   [this](std::string_view text) { return Render(text); });
  if (!above.empty()) return runtime::Batch({runtime::Println(std::move(above)), FrameTick()});
  if (!turn.streaming && f.at >= turn.retry_until) {
    ticking = false;
    return {};
  }
  return FrameTick();
}

runtime::Cmd Model::Submit() {
  const std::string text(TrimRequest(input.Value()));
  if (text.empty() || turn.streaming || compaction.running) return {};
  ReadClock();
  if (turn.Waiting(now)) {
    notice = s.Warning.Render(fmt::format("rate limited · wait {}s", turn.SecondsLeft(now)));
    return {};
  }
  inputs.Add(text);
  KeepInput(opt.Services, input.Value(), text);
  const std::vector<widget::PastedText> pasted = input.Chips();
  input.Reset();
  ResizeInput(input);
  notice.clear();
  if (text.starts_with('/')) return Command(text);
  Expansion ex = ExpandFiles(text, opt.Cwd);
  for (const widget::PastedText& p : pasted) ex.files.push_back(p.Name());
  return Send({.display = text,
               .prompt = WithPastedBlocks(std::move(ex.prompt), pasted),
               .files = std::move(ex.files),
               .refused = ex.refused});
}

runtime::Cmd Model::OnPaste(const runtime::PasteMsg& paste) {
  if (!input.Focused()) return {};
  const widget::PasteOutcome pasted = input.Paste(paste.text);
  if (pasted.kind == widget::PasteOutcome::Kind::Refused) notice = s.Warning.Render(PasteRefusal(pasted));
  ResizeInput(input);  // a pasted block may bring several lines: the box grows with them
  return {};
}

runtime::Cmd Model::Send(Request req) {
  ReadClock();
  runtime::Cmd sent = turn.Send(chat, std::move(req),
                                {.parent = ctx,
                                 .chat = opt.Services.ChatStream,
                                 .cwd = opt.Cwd,
                                 .render = RendererOptions(w, s.Theme),
                                 .now = now},
                                s);
  input.Blur();
  return runtime::Batch({std::move(sent), StartTicking()});
}

runtime::Cmd Model::OnDone(const DoneMsg& done) {
  input.Focus();
  ReadClock();
  TurnEnd end = turn.Finish(done, chat, s, now, [this](std::string_view text) { return Render(text); });
  std::vector<runtime::Cmd> cmds;
  if (end.answered) cmds.push_back(Save());
  for (runtime::Cmd& print : end.print) cmds.push_back(std::move(print));
  const api::UsageDelta& delta = done.usage;
  if (delta.CreditsTotal > 0) {
    usage.CreditsUsed = delta.CreditsUsed;
    usage.CreditsTotal = delta.CreditsTotal;
    usage.CreditsRemaining = std::max<std::int64_t>(0, delta.CreditsTotal - delta.CreditsUsed);
    session_tokens += delta.PromptTokens + delta.CompletionTokens;
  }
  if (end.notice) notice = std::move(*end.notice);
  if (end.rate_limited) {
    if (!inputs.entries.empty()) input.SetValue(inputs.entries.back());
    ResizeInput(input);
    cmds.push_back(StartTicking());
  }
  return runtime::Batch(std::move(cmds));
}

runtime::Cmd Model::OnCompacted(const CompactMsg& compacted) {
  Compaction::Outcome out = compaction.OnCompact(compacted, chat, s);
  if (!out.replaced) {
    notice = std::move(out.notice);
    return {};
  }
  saves.NoticeAfterNextSave(std::move(out.notice));
  return Save(0);  // a summary is no new answer
}

runtime::Cmd Model::OnModels(const ModelsMsg& catalogue) {
  opt.Models = catalogue.models;
  if (!pick_after_fetch) return {};
  pick_after_fetch = false;
  if (opt.Models.empty()) {
    notice = s.Muted.Render("nothing to show");
    return {};
  }
  return Command("/model");
}

runtime::Cmd Model::OnLoggedOut(const LoggedOutMsg& out) {
  if (out.err) {
    SetError(*out.err);
    return {};
  }
  return runtime::Sequence({runtime::Println(s.Success.Render("  ✓ signed out")), runtime::Quit()});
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

runtime::Cmd Model::OnSaved(const SavedMsg& saved) {
  auto [told, again] = saves.OnSaved(saved, chat, s);
  if (told) notice = std::move(*told);
  return std::move(again);
}

}  // namespace dovrel::repl
