// Saving the conversation: every change goes into the queue `unsaved`, and
// a command writes the queue off the update loop, one save at a time. An
// entry leaves the queue only when the very state it holds was written, so
// a failed save, or a change while a save ran, keeps it for the next one.
// The end of the run writes what is left on its own thread.
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "repl/model.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

/// Writes `queued`, one conversation after another. With a `gate`, each
/// write first makes sure the end of the run has not taken over.
SavedMsg WriteQueue(const decltype(Services::Save)& write, std::vector<Model::Unsaved> queued, std::uint64_t number,
                    SaveGate* gate) {
  SavedMsg out{.number = number, .sessions = {}, .err = std::nullopt, .superseded = false};
  for (Model::Unsaved& u : queued) {
    std::unique_lock<std::mutex> lock;
    if (gate != nullptr) {
      lock = std::unique_lock(gate->mu);
      if (number <= gate->superseded) {
        out.superseded = true;
        break;
      }
    }
    SavedMsg::Written done{.id = u.session.ID, .saved_as = "", .version = u.version, .turns = u.turns, .ok = false};
    auto written = write(u.session);
    done.saved_as = u.session.ID;
    done.ok = written.has_value();
    if (!written) out.err = written.error();
    out.sessions.push_back(std::move(done));
  }
  return out;
}

}  // namespace

void Model::Queue(int new_turns) {
  auto it = std::ranges::find(unsaved, session_id, [](const Unsaved& u) { return u.session.ID; });
  if (it == unsaved.end()) it = unsaved.insert(unsaved.end(), Unsaved{});
  it->session = {
      .ID = session_id, .Title = "", .Model = model_name, .Cwd = opt.Cwd, .Updated = {}, .Messages = history};
  it->turns += new_turns;
  it->version = ++queue_versions;
}

runtime::Cmd Model::Save(int new_turns) {
  Queue(new_turns);
  if (!saving) return StartSave();
  save_again = true;
  return {};
}

runtime::Cmd Model::StartSave() {
  saving = true;
  save_again = false;
  return [write = opt.Services.Save, gate = save_gate, queued = unsaved,
          number = ++saves_started]() mutable -> runtime::Msg {
    return WriteQueue(write, std::move(queued), number, gate.get());
  };
}

runtime::Cmd Model::OnSaved(const SavedMsg& saved) {
  saving = false;
  for (const SavedMsg::Written& written : saved.sessions) Settle(written);
  // Overtaken by the end of the run, whose own write says how it went.
  if (saved.superseded) return SaveAgain();

  const bool was_failing = save_error.has_value();
  save_error = saved.err;
  const bool compacted = after_save && saved.number >= after_save->save;
  if (save_error && (!was_failing || compacted)) {
    // Once, not after every answer: the chat goes on and each answer tries
    // again. A compaction asked for its outcome, which is this failure.
    notice = s.Error.Render("✗ conversation not saved: " + style::Sanitize(save_error->Message(), false)) +
             s.Muted.Render("  ·  kept in memory, saved again after the next answer");
  } else if (!save_error && was_failing) {
    notice = s.Success.Render("✓ conversation saved");
  }
  if (compacted) {
    if (!save_error) notice = after_save->notice;
    after_save.reset();
  }
  return SaveAgain();
}

runtime::Cmd Model::SaveAgain() {
  const bool asked = std::exchange(save_again, false);
  if (!asked || unsaved.empty()) return {};
  return StartSave();
}

void Model::Settle(const SavedMsg::Written& written) {
  const bool moved = !written.saved_as.empty() && written.saved_as != written.id;
  if (moved && session_id == written.id) session_id = written.saved_as;
  auto it = std::ranges::find(unsaved, written.id, [](const Unsaved& u) { return u.session.ID; });
  if (it == unsaved.end()) return;
  if (moved) it->session.ID = written.saved_as;
  if (!written.ok) return;
  if (it->version == written.version) {
    unsaved.erase(it);
  } else {
    it->turns -= written.turns;  // those answers are in the file; the newer state waits for the next save
  }
}

std::optional<Error> Model::SaveAtExit() {
  {
    const std::lock_guard lock(save_gate->mu);
    save_gate->superseded = saves_started;
  }
  if (unsaved.empty()) return std::nullopt;
  const SavedMsg saved = WriteQueue(opt.Services.Save, unsaved, 0, nullptr);
  for (const SavedMsg::Written& written : saved.sessions) Settle(written);
  if (!saved.err) return std::nullopt;
  int turns = 0;
  for (const Unsaved& u : unsaved) turns += u.turns;
  const std::string lost = turns == 1 ? "1 answer lost" : fmt::format("{} answers lost", turns);
  return Error(fmt::format("conversation not saved ({}): {}", lost, saved.err->Message()));
}

}  // namespace dovrel::repl
