// Saving the conversation: every change goes into the queue, and a command
// writes the queue off the update loop, one save at a time, so an older
// state is never written over a newer one. An entry leaves the queue only
// when the very state it holds was written: a failed save, or a change while
// a save ran, keeps it for the next one. The end of the run writes what is
// left on its own thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "history/history.hpp"
#include "repl/conversation.hpp"
#include "repl/messages.hpp"
#include "repl/services.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

/// Between the update loop and the save it runs: a save numbered up to
/// `superseded` writes nothing more, the end of the run having written the
/// queue itself. Each write holds `mu`, so none lands after the exit's.
struct SaveGate {
  std::mutex mu;
  std::uint64_t superseded = 0;
};

struct SaveQueue {
  /// A conversation whose last state no file holds yet, and the answers it
  /// has beyond what was written; kept until a save of this very state gets
  /// through, also after /new or /sessions leave it.
  struct Unsaved {
    std::string id;  // as the loop knows it; a save of a fresh conversation may move the session's own
    /// Handed to the saves that write it rather than copied (a long
    /// conversation is big): only a save touches it, one at a time, and a
    /// newer state replaces it whole.
    std::shared_ptr<history::Session> session;
    int turns = 0;
    std::uint64_t version = 0;  // changes whenever `session` does
  };

  explicit SaveQueue(decltype(ConversationStore::save) write) : write_(std::move(write)) {}

  /// Puts the conversation's current state in the queue, `new_turns`
  /// answers longer than at its last save, without writing it.
  void Queue(const Conversation& chat, const std::string& cwd, int new_turns = 1);
  /// Queues the conversation and writes the queue: at once, or after the
  /// save that is running.
  [[nodiscard]] runtime::Cmd Save(const Conversation& chat, const std::string& cwd, int new_turns = 1);
  /// A save's end: written states leave the queue, a fresh conversation
  /// that moved is followed to its new id in `chat`. `notice` tells the
  /// first failure, the recovery or an awaited outcome; returns the save
  /// asked for meanwhile.
  runtime::Cmd OnSaved(const SavedMsg& saved, Conversation& chat, const ui::Styles& s, std::string& notice);
  /// `notice` is told once the next save to start (or a later one) got through.
  void NoticeAfterNextSave(std::string notice);
  /// At the end of the run: writes what is still queued, on this thread,
  /// and no save still running writes after it; the error naming the
  /// answers that are lost when that fails too.
  std::optional<Error> SaveAtExit(Conversation& chat);

  std::vector<Unsaved> unsaved;
  std::optional<Error> save_error;  // why the latest save failed; empty once saving works
  bool saving = false;
  bool save_again = false;  // a save was asked for while one ran
  std::uint64_t saves_started = 0;

 private:
  /// What a compaction says once the save holding its summary (the save
  /// numbered `save` or a later one) got through.
  struct AfterSave {
    std::string notice;
    std::uint64_t save = 0;
  };

  runtime::Cmd StartSave();
  /// The save asked for while the last one ran, if the queue still holds anything.
  runtime::Cmd SaveAgain();
  void Settle(const SavedMsg::Written& written, Conversation& chat);

  decltype(ConversationStore::save) write_;
  std::uint64_t queue_versions_ = 0;  // the version the next change of the queue gets
  std::optional<AfterSave> after_save_;
  /// Shared with the running save: the exit's own write takes over from it.
  std::shared_ptr<SaveGate> gate_ = std::make_shared<SaveGate>();
};

}  // namespace dovrel::repl
