// Compaction: the active model summarises the conversation, which is then
// replaced by two messages around that summary. The request runs in the
// background; submissions wait until its answer is handled.
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "client/client.hpp"
#include "repl/model.hpp"
#include "repl/strings.hpp"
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
    return x.Role == y.Role && x.Content == y.Content;
  });
}

}  // namespace

runtime::Cmd Model::CmdCompact(std::string_view /*arg*/) {
  // One summary at a time: a second request would only race the first.
  if (compacting) {
    notice = s.Muted.Render("compacting conversation…");
    return {};
  }
  if (history.size() < kMinMessages) {
    notice = s.Muted.Render("conversation is already short");
    return {};
  }
  compacting = true;
  notice = s.Muted.Render("compacting conversation…");
  compact_from = CompactSource{session_id, history};

  std::vector<api::Message> request = history;
  request.push_back({"user", std::string(kInstruction)});
  return StreamSummary(std::move(request));
}

// The run's own context: the turn keys (esc, ctrl+c) do not stop it. The
// pieces are collected here, not posted: only the whole summary is of use.
runtime::Cmd Model::StreamSummary(std::vector<api::Message> request) const {
  return runtime::Stream([chat = opt.Services.ChatStream, parent = ctx, alias = model_name,
                          request = std::move(request)](runtime::Post& /*post*/) -> runtime::Msg {
    std::string summary;
    client::ChatResult result = chat(parent, alias, request, [&](const client::Delta& d) { summary += d.Content; });
    return CompactMsg{std::move(summary), std::move(result.Err)};  // its usage is not counted
  });
}

runtime::Cmd Model::OnCompact(std::string summary, std::optional<Error> err) {
  compacting = false;
  const std::optional<CompactSource> source = std::exchange(compact_from, std::nullopt);
  if (err || TrimSpace(summary).empty()) {
    notice = s.Error.Render("✗ compact failed");
    if (err) notice += s.Muted.Render(": " + style::Sanitize(err->Message(), false));
    return {};
  }
  // The conversation was replaced meanwhile (/new, /sessions): these notes
  // are about another one and must not overwrite the current one's file.
  if (!source || source->session_id != session_id || !SameMessages(source->history, history)) {
    notice = s.Muted.Render("summary dropped · the conversation changed meanwhile");
    return {};
  }
  const size_t before = history.size();
  history = {{"user", std::string(kNotesHeader) + summary}, {"assistant", std::string(kNotesReply)}};
  // The compaction is done once the summary is written: its notice waits
  // for the save, which may come after one that is running.
  after_save =
      AfterSave{s.Success.Render(fmt::format("✓ compacted {} messages into a summary", before)), saves_started + 1};
  return Save(0);  // a summary is no new answer
}

}  // namespace dovrel::repl
