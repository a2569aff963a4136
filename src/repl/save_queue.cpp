/*
 * Holds the conversations still to be written in `unsaved` and writes them from a command, one
 * save at a time. Save queues the newest state and starts a write, or notes that another is wanted
 * while one runs. The command works on its own copy of the list, and its SavedMsg comes back to
 * OnSaved, which settles the entries by version and starts the save that was asked for meanwhile.
 * SaveAtExit shares a gate with the commands, through which it stops them and then writes the rest
 * itself.
 */
#include "repl/save_queue.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "style/style.hpp"

namespace dovrel::repl {
namespace {

// "not a directory (mkdir /home/…/sessions)": the cause before the long
// path, so a one-line notice cut at the width still shows why.
std::string ReasonFirst(const Error& err) {
  const Error* root = &err;
  while (root->Cause() != nullptr) root = root->Cause();
  const std::string& whole = err.Message();
  // For "mkdir /a: not a directory" with the cause "not a directory", the tail is cut and the
  // result is "not a directory (mkdir /a)". A message without a cause, or one that does not end in
  // it, stays as it is.
  const std::string tail = ": " + root->Message();
  if (root == &err || !whole.ends_with(tail)) return whole;
  return root->Message() + " (" + whole.substr(0, whole.size() - tail.size()) + ")";
}

/// Writes `queued`, one conversation after another. With a `gate`, each
/// write first makes sure the end of the run has not taken over.
SavedMsg WriteQueue(const decltype(ConversationStore::save)& write, std::vector<SaveQueue::Unsaved> queued,
                    std::uint64_t number, SaveGate* gate) {
  SavedMsg out{.number = number, .sessions = {}, .err = std::nullopt, .superseded = false};
  for (SaveQueue::Unsaved& u : queued) {
    std::unique_lock<std::mutex> lock;
    if (gate != nullptr) {
      // Held through the write of this one conversation, so the end of the run waits for it to
      // finish and the next pass sees that it was overtaken.
      lock = std::unique_lock(gate->mu);
      if (number <= gate->superseded) {
        out.superseded = true;
        break;
      }
    }
    SavedMsg::Written done{.id = u.id, .saved_as = "", .version = u.version, .turns = u.turns, .ok = false};
    auto written = write(*u.session);
    // Read after the write, which gets the session itself and may have changed its id.
    done.saved_as = u.session->id;
    done.ok = written.has_value();
    // A failure does not stop the loop; when several fail, the last error is the one reported.
    if (!written) out.err = written.error();
    out.sessions.push_back(std::move(done));
  }
  return out;
}

}  // namespace

void SaveQueue::Queue(const Conversation& chat, const std::string& cwd, int new_turns) {
  auto it = std::ranges::find(unsaved, chat.session_id, &Unsaved::id);
  if (it == unsaved.end())
    it = unsaved.insert(unsaved.end(), Unsaved{.id = chat.session_id, .session = nullptr, .turns = 0, .version = 0});
  // A new object each time, never a change to the old one: a running save may still be reading
  // that through its own pointer.
  it->session = std::make_shared<history::Session>(history::Session{.id = chat.session_id,
                                                                    .title = chat.title,
                                                                    .model = chat.model_name,
                                                                    .cwd = cwd,
                                                                    .updated = {},
                                                                    .messages = chat.history});
  it->turns += new_turns;
  // The number tells Settle whether the state that was written is still the newest one.
  it->version = ++queue_versions_;
}

runtime::Cmd SaveQueue::Save(const Conversation& chat, const std::string& cwd, int new_turns) {
  Queue(chat, cwd, new_turns);
  if (!saving) return StartSave();
  save_again = true;
  return {};
}

runtime::Cmd SaveQueue::StartSave() {
  saving = true;
  save_again = false;
  // Copies the list, so entries stay in `unsaved` until OnSaved hears that they were written. The
  // shared gate lets SaveAtExit stop this command by its number.
  return [write = write_, gate = gate_, queued = unsaved, number = ++saves_started]() mutable -> runtime::Msg {
    return WriteQueue(write, std::move(queued), number, gate.get());
  };
}

runtime::Cmd SaveQueue::OnSaved(const SavedMsg& saved, Conversation& chat, const ui::Styles& s, std::string& notice) {
  saving = false;
  for (const SavedMsg::Written& written : saved.sessions) Settle(written, chat);
  // Overtaken by the end of the run, whose own write says how it went.
  if (saved.superseded) return SaveAgain();

  const bool was_failing = save_error.has_value();
  save_error = saved.err;
  const bool compacted = after_save_ && saved.number >= after_save_->save;
  if (save_error && (!was_failing || compacted)) {
    // Once, not after every answer: the chat goes on and each answer tries
    // again. A compaction asked for its outcome, which is this failure.
    notice = s.error.Render("✗ conversation not saved: " + style::Sanitize(ReasonFirst(*save_error), false)) +
             s.muted.Render("  ·  kept in memory, saved again after the next answer");
  } else if (!save_error && was_failing) {
    notice = s.success.Render("✓ conversation saved");
  }
  // Comes last so that the compaction's own notice replaces "conversation saved"; after a failure
  // the error stays.
  if (compacted) {
    if (!save_error) notice = after_save_->notice;
    after_save_.reset();
  }
  return SaveAgain();
}

void SaveQueue::NoticeAfterNextSave(std::string notice) {
  // A save already running took its copy earlier and does not count, hence the next number. This
  // has to be called before that save starts, or it waits for one more.
  after_save_ = AfterSave{std::move(notice), saves_started + 1};
}

runtime::Cmd SaveQueue::SaveAgain() {
  const bool asked = std::exchange(save_again, false);
  // A failed save alone does not lead here to another try, which would repeat at once; its entry
  // waits for the next Save.
  if (!asked || unsaved.empty()) return {};
  return StartSave();
}

void SaveQueue::Settle(const SavedMsg::Written& written, Conversation& chat) {
  const bool moved = !written.saved_as.empty() && written.saved_as != written.id;
  if (moved && chat.session_id == written.id) chat.session_id = written.saved_as;
  auto it = std::ranges::find(unsaved, written.id, &Unsaved::id);
  if (it == unsaved.end()) return;
  if (moved) it->id = written.saved_as;
  if (!written.ok) return;
  // If one answer was queued as version 1 and a second as version 2 during the write, the versions
  // differ: the entry stays and its turns drop from 2 to 1.
  if (it->version == written.version) {
    unsaved.erase(it);
  } else {
    it->turns -= written.turns;  // those answers are in the file; the newer state waits for the next save
  }
}

std::optional<Error> SaveQueue::SaveAtExit(Conversation& chat) {
  {
    // Waits for a write in progress; after this, each command started so far stops before its next
    // conversation.
    const std::lock_guard lock(gate_->mu);
    gate_->superseded = saves_started;
  }
  if (unsaved.empty()) return std::nullopt;
  // Runs without the gate, since number 0 would count as superseded.
  const SavedMsg saved = WriteQueue(write_, unsaved, 0, nullptr);
  for (const SavedMsg::Written& written : saved.sessions) Settle(written, chat);
  if (!saved.err) return std::nullopt;
  int turns = 0;
  // Settle has removed what was written, so this counts only the answers no file holds.
  for (const Unsaved& u : unsaved) turns += u.turns;
  const std::string lost = turns == 1 ? "1 answer lost" : fmt::format("{} answers lost", turns);
  return Error(fmt::format("conversation not saved ({}): {}", lost, saved.err->Message()));
}

}  // namespace dovrel::repl
