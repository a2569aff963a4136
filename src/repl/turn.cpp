// One turn: the user's request goes out with the system prompt and the whole
// conversation; a background task posts the answer's pieces to the update
// loop as they arrive; the loop appends them and renders the answer once per
// frame; `finish` prints, records and saves it, and `explain` turns a
// failure into the notice or the rate-limit wait.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "client/api_error.hpp"
#include "client/client.hpp"
#include "prompt/system_prompt.hpp"
#include "repl/model.hpp"
#include "repl/pasted.hpp"
#include "repl/strings.hpp"
#include "ui/welcome.hpp"

namespace dovrel::repl {
namespace {

/// Whole seconds left, rounded up the way the user counts them: 2.3 s is "3".
std::int64_t SecondsLeft(Clock::duration left) {
  return std::chrono::duration_cast<std::chrono::seconds>(left).count() + 1;
}

}  // namespace

// Touches nothing of the model: it may be gone before the answer ends.
runtime::Cmd Model::StreamTurn(const Context& turn_ctx, std::vector<api::Message> request) const {
  auto work = [chat = opt.Services.ChatStream, turn_ctx, alias = model_name,
               request = std::move(request)](runtime::Post& post) -> runtime::Msg {
    CancelScope scope(turn_ctx);  // also stopped once the screen takes no more pieces
    client::ChatResult result;
    try {
      result = chat(scope.context(), alias, request, [&](const client::Delta& d) {
        if (!post(DeltaMsg{d.Content, d.Reasoning})) scope.Cancel();
      });
    } catch (const std::exception& e) {
      // Escaping the task would end the whole screen; the turn fails
      // instead, with whatever came before kept.
      result.Err = Error(fmt::format("turn failed: {}", e.what()));
    }
    return DoneMsg{result.Usage, std::move(result.Err), result.Unreadable};
  };
  // A piece waits for the next frame rather than waking the screen: it is
  // only shown then anyway, and one wake-up takes all that came meanwhile.
  return runtime::Stream(std::move(work), runtime::kStreamBound, kFramePeriod);
}

runtime::Cmd Model::Submit() {
  const std::string text(TrimRequest(input.Value()));
  if (text.empty() || streaming || compacting) return {};
  ReadClock();
  if (now < retry_until) {
    notice = s.Warning.Render(fmt::format("rate limited · wait {}s", SecondsLeft(retry_until - now)));
    return {};
  }
  input_hist.push_back(text);
  hist_pos = static_cast<int>(input_hist.size());
  KeepInput(opt.Services, input.Value(), text);
  const std::vector<widget::PastedText> pasted = input.Chips();
  input.Reset();
  ResizeInput();
  notice.clear();
  if (text.starts_with('/')) return Command(text);
  Expansion ex = ExpandFiles(text);
  for (const widget::PastedText& p : pasted) ex.files.push_back(p.Name());
  return Send(text, WithPastedBlocks(std::move(ex.prompt), pasted), std::move(ex.files), ex.refused);
}

runtime::Cmd Model::Send(std::string display, std::string prompt, std::vector<std::string> attached,
                         const std::vector<std::string>& refused) {
  history.push_back({"user", std::move(prompt)});
  std::vector<api::Message> request;
  request.reserve(history.size() + 1);
  request.push_back({"system", prompt::SystemPrompt(model_name, opt.Cwd)});
  request.insert(request.end(), history.begin(), history.end());

  auto scope = std::make_shared<CancelScope>(ctx);
  cancel = [scope] { scope->Cancel(); };
  streaming = true;
  ReadClock();
  started = now;
  answer.clear();
  reasoning.clear();
  live.clear();
  answer_stream = AnswerStream::New(RendererOptions(w, s.Theme));
  input.Blur();

  std::string echo = "\n" + s.Primary.Render("❯ ") + s.Text.Render(display);
  for (const auto& name : attached) echo += "\n  " + s.Secondary.Render("📎 " + name);
  for (const auto& why : refused) echo += "\n  " + s.Warning.Render("not attached: " + why);
  return runtime::Batch(
      {runtime::Println(std::move(echo)), StreamTurn(scope->context(), std::move(request)), StartTicking()});
}

// Only appends: the answer is laid out at the next frame, however many
// pieces came within it.
runtime::Cmd Model::OnDelta(const DeltaMsg& delta) {
  answer += delta.Content;
  if (answer_stream) answer_stream->Append(delta.Content);
  reasoning += delta.Reasoning;
  dirty = true;
  return {};
}

runtime::Cmd Model::OnDone(const DoneMsg& done) {
  runtime::Cmd cmd = Finish(done.usage, done.err);
  // Events that could not be read were skipped: the answer shown is short.
  if (done.unreadable > 0 && !done.err) notice = s.Warning.Render("part of the answer could not be read");
  return cmd;
}

runtime::Cmd Model::Finish(const api::UsageDelta& delta, const std::optional<Error>& err) {
  streaming = false;
  if (cancel) cancel();  // releases the turn's context
  input.Focus();
  std::vector<runtime::Cmd> cmds;
  ReadClock();
  const auto elapsed = std::chrono::duration<double>(now - started).count();

  if (!answer.empty()) {
    history.push_back({"assistant", answer});
    cmds.push_back(Save());
    std::string stats = s.Subtle.Render(fmt::format("  {:.1f}s", elapsed));
    if (delta.Credits > 0) stats += s.Subtle.Render(fmt::format("  ·  {} credits", ui::Compact(delta.Credits)));
    if (answer_stream && answer_stream->Printed()) {
      // The answer's start is in the scroll-back under its "◆ model" line:
      // the rest follows, and the time and credits close it.
      const std::string rest = answer_stream->End();
      cmds.push_back(runtime::Println(rest.empty() ? stats : rest + "\n" + stats));
    } else {
      const std::string text = answer_stream ? answer_stream->End() : Render(answer);
      cmds.push_back(runtime::Println(s.Secondary.Render("◆ " + model_name) + stats + "\n" + TrimBreaks(text)));
    }
  } else if (err && !history.empty() && history.back().Role == "user") {
    history.pop_back();  // a failed turn without text leaves the conversation as it was
  }

  if (delta.CreditsTotal > 0) {
    usage.CreditsUsed = delta.CreditsUsed;
    usage.CreditsTotal = delta.CreditsTotal;
    usage.CreditsRemaining = std::max<std::int64_t>(0, delta.CreditsTotal - delta.CreditsUsed);
    session_tokens += delta.PromptTokens + delta.CompletionTokens;
  }
  live.clear();
  answer.clear();
  answer_stream.reset();
  reasoning.clear();
  if (err) cmds.push_back(Explain(*err));
  return runtime::Batch(std::move(cmds));
}

runtime::Cmd Model::Explain(const Error& err) {
  if (IsCanceled(err)) {
    notice = s.Muted.Render("interrupted");
    return {};
  }
  if (err.Is(client::ErrNotLoggedIn)) {
    notice = s.Warning.Render("session expired · exit and run dovrel login");
    return {};
  }
  if (const auto* api = err.As<client::APIError>()) {
    if (api->Code == "rate_limited") {
      ReadClock();
      retry_until = now + std::max<Clock::duration>(api->RetryAfter, std::chrono::seconds(1));
      if (!input_hist.empty()) input.SetValue(input_hist.back());
      ResizeInput();
      return StartTicking();
    }
    if (api->Code == "quota_exceeded") {
      notice = s.Warning.Render("✦ monthly credits used up") +
               s.Muted.Render("  ·  /upgrade or wait for the reset");
      return {};
    }
    if (api->Code == "model_not_allowed") {
      notice = s.Warning.Render(style::Sanitize(api->Message, false));
      return {};
    }
  }
  SetError(err);
  return {};
}

std::string Model::Countdown(Clock::duration left) const {
  const std::int64_t n = SecondsLeft(left);
  const int filled = static_cast<int>(std::min<std::int64_t>(n, 20));
  return "  " + s.Warning.Render("⏳ rate limit") + "  " + s.Warning.Render(RepeatText("▰", filled)) +
         s.Subtle.Render(RepeatText("▱", 20 - filled)) + "  " +
         s.Muted.Render(fmt::format("retry in {}s · press enter to resend", n));
}

runtime::Cmd Model::CmdRetry(std::string_view /*arg*/) {
  auto last = std::find_if(history.rbegin(), history.rend(), [](const api::Message& m) { return m.Role == "user"; });
  if (last == history.rend()) {
    notice = s.Muted.Render("nothing to retry");
    return {};
  }
  std::string content = last->Content;
  history.erase(std::prev(last.base()), history.end());
  // The request's own words end where its attachment blocks begin.
  std::string display = content.substr(0, content.find("\n\n--- file: "));
  return Send(std::move(display), std::move(content), {});
}

void Model::CancelTurn() {
  if (streaming && cancel) cancel();
}

void Model::AbandonTurn() {
  if (!streaming) return;
  CancelTurn();
  streaming = false;
  if (!answer.empty()) {
    history.push_back({"assistant", answer});
    Queue();  // written by SaveAtExit: no more commands run
  } else if (!history.empty() && history.back().Role == "user") {
    history.pop_back();
  }
}

}  // namespace dovrel::repl
