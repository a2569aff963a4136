// A turn, from the enter key to the end of its answer, in the order it
// happens: the screen's submit and send, the request and its stream off the
// loop, each piece, each frame, the end and what the screen makes of it. The
// background task touches nothing of the screen: it posts the answer's
// pieces, which the loop appends and lays out once per frame.
#include "repl/turn.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "client/answer_limit.hpp"
#include "client/api_error.hpp"
#include "client/chat_request.hpp"
#include "client/client.hpp"
#include "prompt/attachment.hpp"
#include "prompt/system_prompt.hpp"
#include "repl/attachments.hpp"
#include "repl/commands.hpp"
#include "repl/model.hpp"
#include "repl/pasted.hpp"
#include "repl/rewind.hpp"
#include "repl/strings.hpp"
#include "style/style.hpp"
#include "ui/welcome.hpp"

namespace dovrel::repl {
namespace {

constexpr std::array<std::string_view, 10> kSpinnerFrames = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};
constexpr std::array<std::string_view, 6> kThinkingPhrases = {
    "decrypting context", "compiling thoughts", "routing through neural mesh",
    "spinning up cores",  "parsing intent",     "tracing call graph"};

/// The turn's request to the service, run off the loop: each piece of the
/// answer becomes a DeltaMsg, the end a DoneMsg. It may outlive the screen.
runtime::Cmd StreamTurn(decltype(Services::chat_stream) chat, const Context& turn_ctx, std::string body) {
  // Shared, so that the copies the run time makes of the work do not copy a
  // long conversation's request; the one run takes it.
  auto work = [chat = std::move(chat), turn_ctx,
               body = std::make_shared<std::string>(std::move(body))](runtime::Post& post) -> runtime::Msg {
    CancelScope scope(turn_ctx);  // also stopped once the screen takes no more pieces
    client::ChatResult result;
    try {
      result = chat(scope.Context(), std::move(*body), kScreenPacing, [&](const client::Delta& d) {
        if (!post(DeltaMsg{d.content, d.reasoning})) scope.Cancel();
      });
    } catch (const std::exception& e) {
      // Escaping the task would end the whole screen; the turn fails
      // instead, with whatever came before kept.
      result.err = Error(fmt::format("turn failed: {}", e.what()));
    }
    return DoneMsg{result.usage, std::move(result.err), result.unreadable};
  };
  // A piece waits for the next frame rather than waking the screen: it is
  // only shown then anyway, and one wake-up takes all that came meanwhile.
  return runtime::Stream(std::move(work), runtime::kStreamBound, kScreenPacing.show_within);
}

/// The request as echoed into the scroll-back, with its attachments.
std::string Echo(const Request& req, std::string_view mark, const ui::Styles& s) {
  std::string echo = (mark.empty() ? "\n" + s.primary.Render("❯ ") : std::string(mark)) + s.text.Render(req.display);
  for (const auto& name : req.files) echo += "\n  " + s.secondary.Render("📎 " + name);
  for (const auto& why : req.refused) echo += "\n  " + s.warning.Render("not attached: " + why);
  return echo;
}

}  // namespace

runtime::Cmd Turn::ReadAttachments(std::string text, std::vector<widget::PastedText> pasted, std::string cwd,
                                   const decltype(LocalEffects::attach)& attach) {
  attaching = true;
  return [text = std::move(text), pasted = std::move(pasted), cwd = std::move(cwd), attach]() mutable -> runtime::Msg {
    Expansion expansion = attach(text, cwd);
    return AttachedMsg{.text = std::move(text), .expansion = std::move(expansion), .pasted = std::move(pasted)};
  };
}

runtime::Cmd Model::Submit() {
  const std::string text(TrimRequest(input.Value()));
  if (text.empty() || turn.attaching || turn.streaming || compaction.running) return {};
  display.ReadClock();
  if (turn.Waiting(display.now)) {
    notice = display.s.warning.Render(fmt::format("rate limited · wait {}s", turn.SecondsLeft(display.now)));
    return {};
  }
  runtime::Cmd kept = typing.history.keeper.Keep(opt.services.keep_input, input.Value(), text);
  std::vector<widget::PastedText> pasted = input.Chips();
  input.Reset();
  ResizeInput(input);
  return runtime::Batch({std::move(kept), SubmitText(text, std::move(pasted))});
}

runtime::Cmd Model::SubmitText(std::string text, std::vector<widget::PastedText> pasted) {
  if (text.empty() || turn.attaching || turn.streaming || compaction.running) return {};
  display.ReadClock();
  if (turn.Waiting(display.now)) {
    notice = display.s.warning.Render(fmt::format("rate limited · wait {}s", turn.SecondsLeft(display.now)));
    return {};
  }
  typing.history.Add(text);
  notice.clear();
  if (text.starts_with('/')) return Command(text);
  // The files are read off the loop; the request goes once they are in.
  return turn.ReadAttachments(std::move(text), std::move(pasted), opt.cwd, opt.services.local.attach);
}

runtime::Cmd Model::OnAttached(const AttachedMsg& attached) {
  turn.attaching = false;
  const std::string& text = attached.text;
  const std::vector<widget::PastedText>& pasted = attached.pasted;
  Expansion ex = attached.expansion;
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
      if (input.Value().empty()) input.SetValue(text);  // never over what was typed meanwhile
      ResizeInput(input);
      return {};
    }
  }
  return Send({.display = text, .prompt = std::move(ex.prompt), .files = std::move(ex.files), .refused = ex.refused});
}

runtime::Cmd Model::Send(Request req) {
  display.ReadClock();
  runtime::Cmd journal;
  if (const auto from = rewind.Fork(chat, opt.services.store.new_id)) {
    account.session_tokens = 0;
    notice = display.s.muted.Render("↶ a new conversation from before that request · the original stays in /sessions");
    journal = CarryJournal(*from, chat.session_id);
  }
  runtime::Cmd sent = turn.Send(chat, std::move(req),
                                {.parent = ctx,
                                 .chat = opt.services.chat_stream,
                                 .cwd = opt.cwd,
                                 .render = display.RenderOptions(),
                                 .now = display.now,
                                 .echo_mark = display.plain ? YouLabel(display.s) : ""},
                                display.s);
  rewind.Sent(chat, display.now);
  if (!typing.ahead.enabled) input.Blur();  // typing ahead keeps the input editable
  return runtime::Batch({std::move(sent), display.StartTicking(), std::move(journal)});
}

runtime::Cmd Turn::Send(Conversation& chat, Request req, const TurnStart& start, const ui::Styles& s) {
  std::string echo = Echo(req, start.echo_mark, s);
  chat.history.push_back({"user", std::move(req.prompt)});
  const api::Message system{"system", prompt::SystemPrompt(chat.model_name, start.cwd)};
  std::string body = client::ChatRequestBody(chat.model_name, {{&system, 1}, chat.history});

  auto scope = std::make_shared<CancelScope>(start.parent);
  cancel = [scope] { scope->Cancel(); };
  streaming = true;
  started = start.now;
  answer.clear();
  reasoning.clear();
  live.clear();
  cut = false;
  answer_stream.reset();
  if (auto presenter = markdown::AnswerPresenter::New(start.render, markdown::CodeNumbers::Shown)) {
    answer_stream.emplace(std::move(*presenter));
  }
  return runtime::Batch({runtime::Println(std::move(echo)), StreamTurn(start.chat, scope->Context(), std::move(body))});
}

// Only appends: the answer is laid out at the next frame, however many
// pieces came within it.
void Turn::OnDelta(const DeltaMsg& delta) {
  const std::string_view kept = client::FitAnswer(answer.size(), delta.content);
  cut = cut || kept.size() < delta.content.size();
  answer += kept;
  if (answer_stream) answer_stream->Append(kept);
  reasoning += client::FitAnswer(reasoning.size(), delta.reasoning);
  dirty = dirty || !kept.empty() || !delta.reasoning.empty();
}

runtime::Cmd Turn::OnFrame(const FrameMsg& tick, Display& display, std::string_view header) {
  display.OnFrame(tick);
  // Lines of the live region an answer may fill before its final blocks move
  // to the scroll-back: the streaming area's own budget, and three lines in a
  // window too low for one. Plain mode prints each block as soon as it is
  // final: nothing is redrawn.
  const int budget = display.plain ? 0 : std::max(display.h - 8, 3);
  std::string above = LayOut(budget, header, display);
  if (!above.empty()) return runtime::Batch({runtime::Println(std::move(above)), FrameTick()});
  if (!streaming && tick.at >= retry_until) {
    display.ticking = false;  // the chain ends until a turn or a wait starts it again
    return {};
  }
  return FrameTick();
}

std::string Turn::LayOut(int budget, std::string_view header, Display& display) {
  if (!streaming || !dirty || answer.empty()) return {};
  dirty = false;
  if (!answer_stream) {
    live = display.Render(answer);
    return {};
  }
  // A long answer's final blocks go to the scroll-back as they complete.
  std::string above = answer_stream->Frame(budget, header);
  live = answer_stream->Live();
  return above;
}

runtime::Cmd Model::OnDone(const DoneMsg& done) {
  input.Focus();
  display.ReadClock();
  TurnEnd end = turn.Finish(done, chat, display, AnswerHeader(display, chat.model_name));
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
    if (std::string word = turn.notifier.TurnEnded(display.now - turn.started, chat.model_name); !word.empty()) {
      cmds.push_back(runtime::WriteTerminal(std::move(word)));
    }
    cmds.push_back(turn.notifier.RunCommand(display.now - turn.started, chat.model_name, chat.session_id));
  }
  if (end.rate_limited) {
    if (!typing.history.entries.empty()) input.SetValue(typing.history.entries.back());
    ResizeInput(input);
    cmds.push_back(display.StartTicking());
  }
  // The next request typed ahead goes as if entered now, the input left as
  // the user is editing it.
  if (auto next = typing.ahead.Next(done.err.has_value() || end.rate_limited))
    cmds.push_back(SubmitText(std::move(*next)));
  return runtime::Batch(std::move(cmds));
}

TurnEnd Turn::Finish(const DoneMsg& done, Conversation& chat, Display& display, std::string_view header) {
  const ui::Styles& s = display.s;
  const Clock::time_point now = display.now;
  streaming = false;
  if (cancel) cancel();  // releases the turn's context
  TurnEnd end;
  const auto elapsed = std::chrono::duration<double>(now - started).count();
  if (!answer.empty()) {
    chat.history.push_back({"assistant", answer});
    end.answered = true;
    const api::UsageDelta& delta = done.usage;
    std::string stats = s.subtle.Render(fmt::format("  {:.1f}s", elapsed));
    if (delta.credits > 0) stats += s.subtle.Render(fmt::format("  ·  {} credits", ui::Compact(delta.credits)));
    if (answer_stream && answer_stream->Printed()) {
      // The answer's start is in the scroll-back under its "◆ model" line:
      // the rest follows, and the time and credits close it.
      const std::string rest = answer_stream->End();
      end.print.push_back(runtime::Println(rest.empty() ? stats : rest + "\n" + stats));
    } else {
      const std::string text = answer_stream ? answer_stream->End() : display.Render(answer);
      end.print.push_back(runtime::Println(std::string(header) + stats + "\n" + TrimBreaks(text)));
    }
  } else if (done.err) {
    chat.DropUnanswered();  // a failed turn without text leaves the conversation as it was
  }
  live.clear();
  answer.clear();
  answer_stream.reset();
  reasoning.clear();
  if (done.err) {
    Explain(*done.err, s, now, end);
  } else if (done.unreadable > 0) {
    // Events that could not be read were skipped: the answer shown is short.
    end.notice = s.warning.Render("part of the answer could not be read");
  } else if (cut) {
    end.notice = s.warning.Render(kAnswerCutNotice);
  }
  return end;
}

void Turn::Explain(const Error& err, const ui::Styles& s, Clock::time_point now, TurnEnd& end) {
  if (IsCanceled(err)) {
    end.notice = s.muted.Render("interrupted");
    return;
  }
  if (err.Is(client::ErrNotLoggedIn)) {
    end.notice = s.warning.Render("session expired · exit and run dovrel login");
    return;
  }
  if (const auto* api = err.As<client::APIError>()) {
    if (api->code == "rate_limited") {
      retry_until = now + std::max<Clock::duration>(api->retry_after, std::chrono::seconds(1));
      end.rate_limited = true;
      return;
    }
    if (api->code == "quota_exceeded") {
      end.notice =
          s.warning.Render("✦ monthly credits used up") + s.muted.Render("  ·  /upgrade or wait for the reset");
      return;
    }
    if (api->code == "model_not_allowed") {
      end.notice = s.warning.Render(style::Sanitize(api->message, false));
      return;
    }
  }
  // Error texts may carry the service's own words: never let them drive the terminal.
  end.notice = s.error.Render("✗ " + style::Sanitize(err.Message(), false));
}

std::optional<Request> Turn::Retry(Conversation& chat) {
  auto& history = chat.history;
  auto last = std::find_if(history.rbegin(), history.rend(), [](const api::Message& m) { return m.role == "user"; });
  if (last == history.rend()) return std::nullopt;
  std::string content = last->content;
  history.erase(std::prev(last.base()), history.end());
  std::string display(prompt::RequestWords(content));
  return Request{.display = std::move(display), .prompt = std::move(content), .files = {}, .refused = {}};
}

void Turn::Cancel() {
  if (streaming && cancel) cancel();
}

bool Turn::Abandon(Conversation& chat) {
  if (!streaming) return false;
  Cancel();
  streaming = false;
  if (answer.empty()) {
    chat.DropUnanswered();
    return false;
  }
  chat.history.push_back({"assistant", answer});
  return true;
}

std::int64_t Turn::SecondsLeft(Clock::time_point now) const {
  // 2.3 s is "3".
  return std::chrono::duration_cast<std::chrono::seconds>(retry_until - now).count() + 1;
}

std::string Turn::Countdown(const ui::Styles& s, Clock::time_point now) const {
  const std::int64_t n = SecondsLeft(now);
  const int filled = static_cast<int>(std::min<std::int64_t>(n, 20));
  return "  " + s.warning.Render("⏳ rate limit") + "  " + s.warning.Render(RepeatText("▰", filled)) +
         s.subtle.Render(RepeatText("▱", 20 - filled)) + "  " +
         s.muted.Render(fmt::format("retry in {}s · press enter to resend", n));
}

std::string Turn::View(const Display& display, std::string_view model_name) const {
  const ui::Styles& s = display.s;
  const std::int64_t frame = display.frame;
  // A frame's time may trail the turn's start by a moment: never "-0.0s".
  const double seconds =
      std::chrono::duration<double>(std::max(display.now - started, Clock::duration::zero())).count();
  const std::string elapsed = s.subtle.Render(fmt::format("{:.1f}s", seconds));
  const std::string spinner = s.primary.Render(kSpinnerFrames[static_cast<size_t>(frame % 10)]);
  // The waiting line until the answer shows; an answer partly printed above
  // may have no open block for a moment.
  if (live.empty() && !(answer_stream && answer_stream->Printed())) {
    std::string phrase;
    if (reasoning.empty()) {
      phrase = std::string(kThinkingPhrases[static_cast<size_t>((frame / 15) % 6)]) +
               std::string(static_cast<size_t>((frame / 4) % 4), '.');
    } else {
      phrase = fmt::format("reasoning · {} chars", ui::Compact(static_cast<std::int64_t>(reasoning.size())));
    }
    return "\n  " + spinner + " " + s.muted.Render(phrase) + "  " + elapsed + "  " + s.subtle.Render("esc to stop");
  }
  std::string_view text = live;
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  // The start of a long open block scrolls away while it streams.
  const int budget = display.h - 8;
  if (budget > 3) text = markdown::LastLines(text, budget);
  const std::string header =
      s.secondary.Render("◆ " + style::Sanitize(model_name, false)) + "  " + spinner + "  " + elapsed;
  return header + "\n" + std::string(text);
}

}  // namespace dovrel::repl
