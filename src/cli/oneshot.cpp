#include "cli/oneshot.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "cli/json_report.hpp"
#include "cli/new_client.hpp"
#include "cli/oneshot_changes.hpp"
#include "cli/rendered_answer.hpp"
#include "cli/run.hpp"
#include "cli/sessions.hpp"
#include "client/answer_limit.hpp"
#include "client/chat_request.hpp"
#include "core/quote.hpp"
#include "core/utf8.hpp"
#include "history/history.hpp"
#include "markdown/code_blocks.hpp"
#include "platform/terminal_info.hpp"
#include "prompt/attachment.hpp"
#include "prompt/system_prompt.hpp"
#include "ui/background.hpp"

namespace dovrel::cli {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

/// What came back: the answer's text (also when cut short) and the error
/// that ended the stream, if any.
struct Streamed {
  std::string text;  // kept only when asked for, up to client::kMaxAnswerBytes
  std::optional<Error> err;
  api::UsageDelta usage;  // zero unless a usage line came
  size_t unreadable = 0;  // malformed events skipped
  bool cut = false;       // the kept text stopped at the limit
};

// `keep`: the answer is saved afterwards; else it only passes through `sink`.
Streamed Stream(const Context& ctx, client::Client& c, const Env& e, const std::vector<api::Message>& history,
                std::string_view user, bool keep, const std::function<void(std::string_view)>& sink,
                const std::function<void()>& drained, const std::function<void(std::string_view)>& reason = {}) {
  const api::Message system{"system", prompt::SystemPrompt(e.cfg.model, e.cwd)};
  const api::Message request{"user", std::string(user)};
  Streamed out;
  auto result = c.ChatStream(
      ctx, client::ChatRequestBody(e.cfg.model, {{&system, 1}, history, {&request, 1}}),
      [&](const client::Delta& d) {
        if (!d.reasoning.empty() && reason) reason(d.reasoning);
        if (d.content.empty()) return;
        if (keep) {
          const std::string_view kept = client::FitAnswer(out.text.size(), d.content);
          out.cut = out.cut || kept.size() < d.content.size();
          out.text += kept;
        }
        sink(d.content);
      },
      drained);
  out.usage = result.usage;
  out.err = std::move(result.err);
  out.unreadable = result.unreadable;
  return out;
}

void NoteCut(bool cut) {
  if (cut) fmt::print(stderr, "note: the answer passed 4 MiB; only its first 4 MiB were saved\n");
}

/// The answer above is short by these events; the run still succeeded.
void NoteUnreadable(size_t unreadable) {
  if (unreadable == 0) return;
  fmt::print(stderr, "note: part of the answer could not be read ({} malformed event{} skipped)\n", unreadable,
             unreadable == 1 ? "" : "s");
}

/// The files of `--attach`, read in order; the same path twice is attached
/// once, as with "@path". Relative paths start at the working folder.
Result<Files> ReadAttachments(const std::vector<std::string>& paths, const Env& e) {
  Files files;
  std::set<std::string, std::less<>> seen;
  for (const auto& path : paths) {
    if (!seen.insert(path).second) continue;
    const auto as_path = [](std::string_view text) {
      return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
    };
    auto content = prompt::ReadAttachment(as_path(e.cwd) / as_path(path));
    if (!content) return Fail(Error::Wrap(fmt::format("cannot attach {}", path), content.error()));
    files.emplace_back(path, std::move(*content));
  }
  return files;
}

/// The saved conversation the turn goes into: the newest one for
/// `--continue`, the one named for `--resume`, a new one for `--save`, none
/// otherwise.
Result<std::optional<history::Session>> SavedConversation(const OneShotFlags& flags) {
  if (flags.continue_latest) {
    auto newest = history::Newest();
    if (!newest) return Fail(newest.error());
    if (!*newest) return Fail("no saved conversation to continue (start one with --save)");
    return std::move(*newest);
  }
  if (!flags.resume.empty()) {
    auto found = FindSession(flags.resume);
    if (!found) return Fail(found.error());
    return std::optional<history::Session>(std::move(*found));
  }
  if (flags.save) {
    history::Session fresh;
    fresh.id = history::NewID();
    return fresh;
  }
  return std::nullopt;
}

/// Adds the turn to `session` and writes it, as the chat screen does after an
/// answer: an answer cut short is kept as far as it came; a turn without
/// any answer text is not saved.
Result<> SaveTurn(history::Session& session, std::string user, std::string answer, const Env& e) {
  if (answer.empty()) return {};
  session.messages.push_back({"user", std::move(user)});
  session.messages.push_back({"assistant", std::move(answer)});
  // Derived anew from the first user message, as the chat screen does,
  // unless the user named the conversation.
  session.title = history::GivenTitle(session);
  session.model = e.cfg.model;
  session.cwd = e.cwd;
  if (auto saved = history::Save(session); !saved) {
    return Fail(Error::Wrap("save conversation", saved.error()));
  }
  return {};
}

}  // namespace

std::string OneShotMessage(std::string_view task, const std::optional<std::string>& input, const Files& files) {
  std::string message(task);
  if (input) {
    if (task.empty()) {
      const auto end = input->find_last_not_of("\r\n");
      message = input->substr(0, end == std::string::npos ? 0 : end + 1);
    } else {
      message += prompt::AttachmentBlock("stdin", *input);
    }
  }
  for (const auto& [path, content] : files) message += prompt::AttachmentBlock(path, content);
  return message;
}

Result<> OneShot(const Context& ctx, client::Client& c, std::string_view task, const Env& e, AnswerSink& out) {
  // "@path" words go as typed: nothing is attached here
  Streamed answer =
      Stream(ctx, c, e, {}, task, false, [&](std::string_view piece) { out.Write(piece); }, [&] { out.Flush(); });
  out.End();
  if (answer.err) return Fail(*answer.err);
  NoteUnreadable(answer.unreadable);
  return {};
}

namespace {

/// Standard output for the answer: rendered Markdown when `render` (the
/// settings or `--render`) and it is a terminal, else the text as it arrives
/// (neutralised on a terminal).
std::unique_ptr<AnswerSink> StandardAnswer(const Env& e, bool render) {
  const bool terminal = IsInteractive();
  if (render && terminal) {
    // Rendered only where a person reads it; pipes and files get the raw text.
    const markdown::Palette palette = ui::AnswerPalette(e.styles.theme, ui::DetectBackground(e.cfg.background));
    auto rendered = RenderedAnswer::New(stdout, platform::TerminalWidth().value_or(80),
                                        platform::TerminalHeight().value_or(24), palette, e.profile);
    if (rendered) return std::make_unique<RenderedAnswer>(std::move(*rendered));
  }
  return std::make_unique<AnswerOut>(stdout, terminal);
}

}  // namespace

namespace {

/// The one-shot with its flags; `json`, when set, takes the answer and the
/// facts a script reads (usage, saved conversation) instead of stdout.
Result<> RunTurn(const Context& ctx, std::string_view task, const std::optional<std::string>& input,
                 const OneShotFlags& flags, const Env& e, JsonReport* json) {
  // Everything that can refuse does so before the request goes out.
  if (auto can = CheckCanApply(flags, e); !can) return can;
  auto files = ReadAttachments(flags.attach, e);
  if (!files) return Fail(files.error());
  auto session = SavedConversation(flags);
  if (!session) return Fail(session.error());
  const std::string user = OneShotMessage(task, input, *files);

  auto c = NewClient(e);
  // --code prints the code as written, ready to run or save: never rendered.
  const std::unique_ptr<AnswerSink> answer_out =
      json != nullptr ? nullptr : StandardAnswer(e, (flags.render || e.cfg.render) && !flags.code);
  AnswerSink& out = json != nullptr ? *json : *answer_out;
  markdown::CodeBlockStream code;
  const std::vector<api::Message> none;
  if (json != nullptr) json->Start(*session ? (*session)->id : "");
  Streamed answer = Stream(
      ctx, *c, e, *session ? (*session)->messages : none, user, session->has_value() || flags.apply,
      [&](std::string_view piece) {
        if (!flags.code) return out.Write(piece);
        if (std::string lines = code.Feed(piece); !lines.empty()) out.Write(lines);
      },
      [&] { out.Flush(); }, [&](std::string_view piece) { out.Reason(piece); });
  if (flags.code) {
    // Code lines end with their own line break: nothing is added.
    if (std::string rest = code.Finish(); !rest.empty()) out.Write(rest);
    out.Flush();
  } else {
    out.End();
  }
  if (json != nullptr) json->Usage(answer.usage);
  Result<> saved;
  const bool has_answer = !answer.text.empty();
  // --apply still needs the answer once it is saved.
  if (*session) saved = SaveTurn(**session, user, flags.apply ? answer.text : std::move(answer.text), e);
  if (json != nullptr && *session && has_answer && saved) json->Saved((*session)->id);
  NoteCut(answer.cut);
  if (answer.err) return Fail(*answer.err);
  NoteUnreadable(answer.unreadable);
  if (!saved) return saved;
  if (flags.code && !code.Found()) return Fail("the answer has no code block");
  if (flags.apply) return ApplyAnswer(answer.text, flags, e);
  return {};
}

}  // namespace

Result<> RunOneShot(const Context& ctx, std::string_view task, const std::optional<std::string>& input,
                    const OneShotFlags& flags, const Env& e) {
  if (!IsValidUtf8(task)) {
    // The request can only carry UTF-8; the service sees U+FFFD instead.
    fmt::print(stderr, "note: the task is not valid UTF-8; its invalid bytes are sent as U+FFFD\n");
  }
  if (!flags.Any() && !flags.apply && !flags.yes && !input) {
    auto c = NewClient(e);
    return OneShot(ctx, *c, task, e, *StandardAnswer(e, flags.render || e.cfg.render));
  }
  if (!flags.json && !flags.stream_json) return RunTurn(ctx, task, input, flags, e, nullptr);
  // Every outcome, a refusal before the request included, ends the JSON.
  JsonReport json(stdout, flags.stream_json ? JsonReport::Shape::kStream : JsonReport::Shape::kWhole, e.cfg.model);
  Result<> outcome = RunTurn(ctx, task, input, flags, e, &json);
  json.Finish(outcome);
  return outcome;
}

}  // namespace dovrel::cli
