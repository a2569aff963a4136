// One turn: the user's request goes out with the system prompt and the whole
// conversation; a background task streams the answer into the turn's queue;
// the update loop appends it and renders it once per frame; `finish` prints,
// records and saves it, and `explain` turns a failure into the notice or
// the rate-limit wait.
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "client/api_error.hpp"
#include "client/client.hpp"
#include "history/history.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
#include "repl/system_prompt.hpp"
#include "ui/welcome.hpp"

namespace dovrel::repl {
namespace {

/// Whole seconds left, rounded up the way the user counts them: 2.3 s is "3".
std::int64_t secondsLeft(Clock::duration left) {
  return std::chrono::duration_cast<std::chrono::seconds>(left).count() + 1;
}

/// The turn's background task: stream the answer into `q`, then the end,
/// then close the queue. Touches nothing of the model.
void streamTurn(std::shared_ptr<eventQueue> q, std::shared_ptr<client::Client> c, Context turnCtx,
                std::string alias, std::vector<client::Message> request) {
  struct closer {
    eventQueue& q;
    ~closer() { q.Close(); }
  } closeOnExit{*q};
  client::ChatResult result = c->ChatStream(turnCtx, alias, request, [&](const client::Delta& d) {
    q->Push(deltaMsg{d.Content, d.Reasoning});
  });
  q->Push(doneMsg{result.Usage, std::move(result.Err)});
}

}  // namespace

runtime::Cmd model::submit() {
  const std::string text(trimSpace(input.Value()));
  if (text.empty() || streaming || compacting) return {};
  if (const auto now = Clock::now(); now < retryUntil) {
    notice = s.Warning.Render(fmt::format("rate limited · wait {}s", secondsLeft(retryUntil - now)));
    return {};
  }
  inputHist.push_back(text);
  histPos = static_cast<int>(inputHist.size());
  input.Reset();
  resizeInput();
  notice.clear();
  if (text.starts_with('/')) return command(text);
  expansion ex = expandFiles(text);
  return send(text, std::move(ex.prompt), std::move(ex.files));
}

runtime::Cmd model::send(std::string display, std::string prompt, std::vector<std::string> attached) {
  history.push_back({"user", std::move(prompt)});
  std::vector<client::Message> request;
  request.reserve(history.size() + 1);
  request.push_back({"system", SystemPrompt(modelName, opt.Cwd)});
  request.insert(request.end(), history.begin(), history.end());

  // The previous turn's task has delivered its end already; let it go.
  if (task_.joinable()) task_.join();
  auto scope = std::make_shared<CancelScope>(ctx);
  cancel = [scope] { scope->Cancel(); };
  events = std::make_shared<eventQueue>(kQueueCapacity);
  streaming = true;
  started = Clock::now();
  answer.clear();
  reasoning.clear();
  live.clear();
  answer_stream = AnswerStream::New(RendererOptions(w));
  input.Blur();
  task_ = std::thread(streamTurn, events, opt.Client, scope->context(), modelName, std::move(request));

  std::string echo = "\n" + s.Primary.Render("❯ ") + s.Text.Render(display);
  for (const auto& name : attached) echo += "\n  " + s.Secondary.Render("📎 " + name);
  return runtime::Batch({runtime::Println(std::move(echo)), waitEvent(events), startTicking()});
}

runtime::Cmd model::finish(const api::UsageDelta& delta, const std::optional<Error>& err) {
  streaming = false;
  if (cancel) cancel();  // releases the turn's context
  std::vector<runtime::Cmd> cmds{input.Focus()};
  const auto elapsed = std::chrono::duration<double>(Clock::now() - started).count();

  if (!answer.empty()) {
    history.push_back({"assistant", answer});
    save();
    std::string stats = s.Subtle.Render(fmt::format("  {:.1f}s", elapsed));
    if (delta.Credits > 0) stats += s.Subtle.Render(fmt::format("  ·  {} credits", ui::Compact(delta.Credits)));
    if (answer_stream && answer_stream->Printed()) {
      // The answer's start is in the scroll-back under its "◆ model" line:
      // the rest follows, and the time and credits close it.
      const std::string rest = answer_stream->End();
      cmds.push_back(runtime::Println(rest.empty() ? stats : rest + "\n" + stats));
    } else {
      const std::string text = answer_stream ? answer_stream->End() : render(answer);
      cmds.push_back(runtime::Println(s.Secondary.Render("◆ " + modelName) + stats + "\n" + trimBreaks(text)));
    }
  } else if (err && !history.empty() && history.back().Role == "user") {
    history.pop_back();  // a failed turn without text leaves the conversation as it was
  }

  if (delta.CreditsTotal > 0) {
    usage.CreditsUsed = delta.CreditsUsed;
    usage.CreditsTotal = delta.CreditsTotal;
    usage.CreditsRemaining = std::max<std::int64_t>(0, delta.CreditsTotal - delta.CreditsUsed);
    sessionTokens += delta.PromptTokens + delta.CompletionTokens;
  }
  live.clear();
  answer.clear();
  answer_stream.reset();
  reasoning.clear();
  if (err) cmds.push_back(explain(*err));
  return runtime::Batch(std::move(cmds));
}

runtime::Cmd model::explain(const Error& err) {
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
      retryUntil = Clock::now() + std::max<Clock::duration>(api->RetryAfter, std::chrono::seconds(1));
      if (!inputHist.empty()) input.SetValue(inputHist.back());
      resizeInput();
      return startTicking();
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
  setError(err);
  return {};
}

std::string model::countdown(Clock::duration left) const {
  const std::int64_t n = secondsLeft(left);
  const int filled = static_cast<int>(std::min<std::int64_t>(n, 20));
  return "  " + s.Warning.Render("⏳ rate limit") + "  " + s.Warning.Render(repeatText("▰", filled)) +
         s.Subtle.Render(repeatText("▱", 20 - filled)) + "  " +
         s.Muted.Render(fmt::format("retry in {}s · press enter to resend", n));
}

runtime::Cmd model::cmdRetry(std::string_view /*arg*/) {
  auto last = std::find_if(history.rbegin(), history.rend(),
                           [](const client::Message& m) { return m.Role == "user"; });
  if (last == history.rend()) {
    notice = s.Muted.Render("nothing to retry");
    return {};
  }
  std::string content = last->Content;
  history.erase(std::prev(last.base()), history.end());
  // The request's own words end where its attachment blocks begin.
  std::string display = content.substr(0, content.find("\n\n--- file: "));
  return send(std::move(display), std::move(content), {});
}

void model::abandonTurn() {
  if (!streaming) return;
  stopTask();
  streaming = false;
  if (!answer.empty()) {
    history.push_back({"assistant", answer});
    save();
  } else if (!history.empty() && history.back().Role == "user") {
    history.pop_back();
  }
}

void model::save() {
  dovrel::history::Session session{
      .ID = sessionID, .Title = "", .Model = modelName, .Cwd = opt.Cwd, .Updated = {}, .Messages = history};
  (void)dovrel::history::Save(session);  // a failed save keeps the conversation in memory
  // A fresh conversation may have moved to the next free id.
  if (!session.ID.empty()) sessionID = session.ID;
}

}  // namespace dovrel::repl
