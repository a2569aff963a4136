// The update loop: every message of the chat screen arrives here, one at a
// time, and goes to the part that owns it; what a part's handler leaves for
// the rest of the screen is applied here.
#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "repl/attachments.hpp"
#include "repl/cards.hpp"
#include "repl/commands.hpp"
#include "repl/external_editor.hpp"
#include "repl/model.hpp"
#include "repl/pasted.hpp"
#include "repl/strings.hpp"
#include "runtime/as.hpp"
#include "style/style.hpp"
#include "ui/welcome.hpp"

namespace dovrel::repl {

runtime::Cmd Model::Update(const runtime::Msg& msg) {
  const std::optional<ChatMsg> typed = runtime::As<ChatMsg>(msg);
  // A message of no kind this screen knows is dropped: never guessed to be input.
  if (!typed) return {};
  const runtime::Overloaded handlers{
      [this](const runtime::KeyMsg& key) { return OnKey(key); },
      [this](const runtime::PasteMsg& paste) { return OnPaste(paste); },
      [this](const EditedMsg& edited) {
        if (const std::string why = TakeEdited(edited, input); !why.empty()) notice = display.s.error.Render(why);
        ResizeInput(input);
        return runtime::Cmd{};
      },
      [this](const runtime::WindowSizeMsg& size) {
        display.Resize(size);
        input.SetWidth(std::max(display.w - 8, 10));
        if (turn.answer_stream) turn.answer_stream->Resize(display.RenderOptions());
        turn.dirty = true;
        return runtime::Cmd{};
      },
      [this](const runtime::FocusMsg& focus) {
        notifier.focused = focus.focused;
        return runtime::Cmd{};
      },
      [this](const FrameMsg& tick) { return OnFrame(tick); },
      [this](const DeltaMsg& delta) {
        turn.OnDelta(delta);
        return runtime::Cmd{};
      },
      [this](const DoneMsg& done) { return OnDone(done); },
      [this](const CompactMsg& compacted) {
        return compaction.OnCompact(compacted, chat, saves, opt.cwd, display.s, notice);
      },
      [this](const ModelsMsg& catalogue) { return OnModels(catalogue); },
      [this](const UsageMsg& fresh) {
        account.OnUsage(fresh);
        return runtime::Println(UsageCard(account.usage, display.s));
      },
      [this](const LoggedOutMsg& out) { return OnLoggedOut(out); },
      [this](const FilesMsg& listed) {
        palette.OnFiles(listed, opt.cwd);
        return runtime::Cmd{};
      },
      [this](const CopiedMsg& copied) { return OnCopied(copied); },
      [this](const SavedMsg& saved) { return saves.OnSaved(saved, chat, display.s, notice); },
      [this](const AppliedMsg& applied) {
        notice = proposals.OnApplied(applied, display.s);
        return runtime::Cmd{};
      },
      [this](const RunOutputMsg& piece) {
        proposals.OnOutput(piece);
        return runtime::Cmd{};
      },
      [this](const RunDoneMsg& done) { return runtime::Println(proposals.OnRunDone(done, display.s, notice)); },
      [this](const NoticeMsg& told) {
        notice = told.append ? notice + told.notice : told.notice;
        return runtime::Cmd{};
      },
      [this](const SessionsListedMsg& listed) { return OnSessions(sessions.OnListed(listed, display.s)); },
      [this](const SessionsCorpusMsg& corpus) { return sessions.OnCorpus(corpus, opt.services); },
      [this](const SessionsFilteredMsg& filtered) {
        sessions.OnFiltered(filtered);
        return runtime::Cmd{};
      },
      [this](const SessionLoadedMsg& loaded) { return OnSessions(SessionsPicker::OnLoaded(loaded, display.s)); },
      [this](const Error& err) {
        notice = ErrorNotice(err, display.s);
        return runtime::Cmd{};
      },
  };
  runtime::Cmd cmd = std::visit(handlers, *typed);
  runtime::Cmd listing =
      palette.Sync(input.Value(), turn.streaming || menus.IsOpen() || sessions.IsOpen(), opt.cwd, opt.services.files);
  if (!listing) return cmd;
  return runtime::Batch({std::move(cmd), std::move(listing)});
}

runtime::Cmd Model::OnFrame(const FrameMsg& f) {
  display.OnFrame(f);
  // Lines of the live region an answer may fill before its final blocks move
  // to the scroll-back: the streaming area's own budget, and three lines in a
  // window too low for one.
  const int budget = std::max(display.h - 8, 3);
  std::string above = turn.OnFrame(budget, display.s.secondary.Render("◆ " + chat.model_name),
                                   [this](std::string_view text) { return display.Render(text); });
  if (!above.empty()) return runtime::Batch({runtime::Println(std::move(above)), FrameTick()});
  if (!turn.streaming && f.at >= turn.retry_until) {
    display.ticking = false;
    return {};
  }
  return FrameTick();
}

runtime::Cmd Model::Submit() {
  const std::string text(TrimRequest(input.Value()));
  if (text.empty() || turn.streaming || compaction.running) return {};
  ReadClock();
  if (turn.Waiting(display.now)) {
    notice = display.s.warning.Render(fmt::format("rate limited · wait {}s", turn.SecondsLeft(display.now)));
    return {};
  }
  KeepInput(opt.services, input.Value(), text);
  std::vector<widget::PastedText> pasted = input.Chips();
  input.Reset();
  ResizeInput(input);
  return SubmitText(text, std::move(pasted));
}

runtime::Cmd Model::SubmitText(std::string text, std::vector<widget::PastedText> pasted) {
  if (text.empty() || turn.streaming || compaction.running) return {};
  ReadClock();
  if (turn.Waiting(display.now)) {
    notice = display.s.warning.Render(fmt::format("rate limited · wait {}s", turn.SecondsLeft(display.now)));
    return {};
  }
  typing.history.Add(text);
  notice.clear();
  if (text.starts_with('/')) return Command(text);
  Expansion ex = ExpandFiles(text, opt.cwd);
  proposals.AttachOutput(ex.prompt, ex.files);
  for (const widget::PastedText& p : pasted) ex.files.push_back(p.Name());
  ex.prompt = WithPastedBlocks(std::move(ex.prompt), pasted);
  if (const auto window = Accounting::Window(opt.models, chat)) {
    // The service would refuse it after the whole upload: say so now, and keep the text.
    if (const std::int64_t tokens = account.Tokens(chat, opt.cwd, ex.prompt); ClearlyExceeds(tokens, *window)) {
      notice = display.s.warning.Render(fmt::format("too long for the context of {}: about {} of {} tokens",
                                            style::Sanitize(chat.model_name, false), ui::Compact(tokens),
                                            ui::Compact(*window))) +
               display.s.muted.Render(" · /compact or /new first");
      input.SetValue(text);
      ResizeInput(input);
      return {};
    }
  }
  return Send({.display = text, .prompt = std::move(ex.prompt), .files = std::move(ex.files), .refused = ex.refused});
}

runtime::Cmd Model::OnPaste(const runtime::PasteMsg& paste) {
  if (!input.Focused()) return {};
  const widget::PasteOutcome pasted = input.Paste(paste.text);
  if (pasted.kind == widget::PasteOutcome::Kind::Refused) notice = display.s.warning.Render(PasteRefusal(pasted));
  ResizeInput(input);  // a pasted block may bring several lines: the box grows with them
  return {};
}

runtime::Cmd Model::Send(Request req) {
  ReadClock();
  runtime::Cmd sent = turn.Send(chat, std::move(req),
                                {.parent = ctx,
                                 .chat = opt.services.chat_stream,
                                 .cwd = opt.cwd,
                                 .render = display.RenderOptions(),
                                 .now = display.now},
                                display.s);
  if (!typing.ahead.enabled) input.Blur();  // typing ahead keeps the input editable
  return runtime::Batch({std::move(sent), display.StartTicking()});
}

runtime::Cmd Model::OnDone(const DoneMsg& done) {
  input.Focus();
  ReadClock();
  TurnEnd end = turn.Finish(done, chat, display.s, display.now, [this](std::string_view text) { return display.Render(text); });
  std::vector<runtime::Cmd> cmds;
  if (end.answered) cmds.push_back(Save());
  for (runtime::Cmd& print : end.print) cmds.push_back(std::move(print));
  account.Counted(done.usage, chat);
  if (end.notice) notice = std::move(*end.notice);
  // An /edit's answer is previewed for applying as soon as it is in.
  if (std::exchange(proposals.edit_pending, false) && end.answered) cmds.push_back(OfferApply(*this, ""));
  if (const auto window = Accounting::Window(opt.models, chat); window && !end.notice) {
    if (auto hint = account.SuggestCompact(*window, chat, opt.cwd, display.s)) notice = std::move(*hint);
  }
  if (!done.err || !IsCanceled(*done.err)) {
    // A stop the user asked for needs no word; any other end of a long turn does.
    if (std::string word = notifier.TurnEnded(display.now - turn.started, chat.model_name); !word.empty()) {
      cmds.push_back(runtime::WriteTerminal(std::move(word)));
    }
    cmds.push_back(notifier.RunCommand(display.now - turn.started, chat.model_name, chat.session_id));
  }
  if (end.rate_limited) {
    if (!typing.history.entries.empty()) input.SetValue(typing.history.entries.back());
    ResizeInput(input);
    cmds.push_back(display.StartTicking());
  }
  // The next request typed ahead goes as if entered now, the input left as
  // the user is editing it.
  if (auto next = typing.ahead.Next(done.err.has_value() || end.rate_limited)) cmds.push_back(SubmitText(std::move(*next)));
  return runtime::Batch(std::move(cmds));
}

runtime::Cmd Model::OnModels(const ModelsMsg& catalogue) {
  opt.models = catalogue.models;
  if (!pick_after_fetch) return {};
  pick_after_fetch = false;
  if (opt.models.empty()) {
    notice = display.s.muted.Render("nothing to show");
    return {};
  }
  return Command("/model");
}

runtime::Cmd Model::OnLoggedOut(const LoggedOutMsg& out) {
  if (out.err) {
    notice = ErrorNotice(*out.err, display.s);
    return {};
  }
  return runtime::Sequence({runtime::Println(display.s.success.Render("  ✓ signed out")), runtime::Quit()});
}

runtime::Cmd Model::OnCopied(const CopiedMsg& copied) {
  if (copied.terminal) {
    // Written by the loop, between two frames.
    notice = display.s.success.Render(copied.done);
    return runtime::WriteTerminal(*copied.terminal);
  }
  notice = copied.err ? display.s.error.Render("✗ clipboard: " + copied.err->Message()) : display.s.success.Render(copied.done);
  return {};
}

}  // namespace dovrel::repl
