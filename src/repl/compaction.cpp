#include "repl/compaction.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "client/chat_request.hpp"
#include "client/client.hpp"
#include "repl/strings.hpp"
#include "repl/turn.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

constexpr size_t kMinMessages = 4;

constexpr std::string_view kInstruction =
    "Summarize our conversation so far in under 200 words. Keep decisions, file names, code snippets that "
    "matter and open questions. Write it as notes for yourself.";
constexpr std::string_view kNotesHeader = "Notes from our earlier conversation:\n\n";
constexpr std::string_view kNotesReply = "Got it, I'll continue from these notes.";

bool SameMessages(const std::vector<api::Message>& a, const std::vector<api::Message>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const api::Message& x, const api::Message& y) {
    return x.role == y.role && x.content == y.content;
  });
}

}  // namespace

runtime::Cmd Compaction::Start(const Conversation& chat, const Context& parent,
                               const decltype(Services::chat_stream)& stream, const ui::Styles& s,
                               std::string& notice) {
  // One summary at a time: a second request would only race the first.
  if (running) {
    notice = s.muted.Render("compacting conversation…");
    return {};
  }
  if (chat.history.size() < kMinMessages) {
    notice = s.muted.Render("conversation is already short");
    return {};
  }
  running = true;
  notice = s.muted.Render("compacting conversation…");
  source = Source{chat.session_id, chat.history};

  const api::Message instruction{"user", std::string(kInstruction)};
  auto body =
      std::make_shared<std::string>(client::ChatRequestBody(chat.model_name, {chat.history, {&instruction, 1}}));
  // The run's own context: the turn keys (esc, ctrl+c) do not stop it. The
  // pieces are collected here, not posted: only the whole summary is of use.
  return runtime::Stream([chat = stream, parent, body](runtime::Post& /*post*/) -> runtime::Msg {
    std::string summary;
    client::ChatResult result =
        chat(parent, std::move(*body), kScreenPacing, [&](const client::Delta& d) { summary += d.content; });
    return CompactMsg{std::move(summary), std::move(result.err)};  // its usage is not counted
  });
}

runtime::Cmd Compaction::OnCompact(const CompactMsg& compacted, Conversation& chat, SaveQueue& saves,
                                   const std::string& cwd, const ui::Styles& s, std::string& notice) {
  running = false;
  const std::optional<Source> from = std::exchange(source, std::nullopt);
  if (compacted.err || TrimSpace(compacted.summary).empty()) {
    notice = s.error.Render("✗ compact failed");
    if (compacted.err) notice += s.muted.Render(": " + style::Sanitize(compacted.err->Message(), false));
    return {};
  }
  // The conversation was replaced meanwhile (/new, /sessions): these notes
  // are about another one and must not overwrite the current one's file.
  if (!from || from->session_id != chat.session_id || !SameMessages(from->history, chat.history)) {
    notice = s.muted.Render("summary dropped · the conversation changed meanwhile");
    return {};
  }
  const size_t before = chat.history.size();
  chat.history = {{"user", std::string(kNotesHeader) + compacted.summary}, {"assistant", std::string(kNotesReply)}};
  // The compaction is done once the summary is written: its notice waits
  // for the save, which may come after one that is running.
  saves.NoticeAfterNextSave(s.success.Render(fmt::format("✓ compacted {} messages into a summary", before)));
  return saves.Save(chat, cwd, 0);  // a summary is no new answer
}

}  // namespace dovrel::repl
