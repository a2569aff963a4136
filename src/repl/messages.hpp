// The messages of the chat screen. Background work (the turn's stream, the
// catalogue, usage and sign-out requests, compaction, saving, the frame timer)
// reports back to the update loop only through these values; a background
// command that fails yields its `dovrel::Error` as the message instead.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/records.hpp"
#include "core/error.hpp"
#include "repl/attachments.hpp"
#include "repl/sessions_picker.hpp"
#include "runtime/program.hpp"
#include "widget/paste.hpp"

namespace dovrel::repl {

/// One streamed increment of the current turn.
struct DeltaMsg {
  std::string content;
  std::string reasoning;
};

/// The end of the current turn: the usage the stream reported and why it
/// failed, if it did.
struct DoneMsg {
  api::UsageDelta usage;
  std::optional<Error> err;
  size_t unreadable = 0;  // answer events skipped because they could not be read
};

/// The end of a compaction request: the collected summary text.
struct CompactMsg {
  std::string summary;
  std::optional<Error> err;
};

/// The model catalogue, in the service's order.
struct ModelsMsg {
  std::vector<api::Model> models;
};

/// The outcome of signing out.
struct LoggedOutMsg {
  std::optional<Error> err;
};

/// A fresh usage record, field for field.
struct UsageMsg {
  std::string plan;
  std::string period;
  std::int64_t credits_used = 0;
  std::int64_t credits_total = 0;
  std::int64_t credits_remaining = 0;
  api::Time resets_at{};
  std::int64_t rpm = 0;
};

/// A frame tick, carrying the moment it fired.
struct FrameMsg {
  std::chrono::steady_clock::time_point at;
};

/// The files of the project folder `cwd` for the "@" palette, listed off
/// the update loop.
struct FilesMsg {
  std::string cwd;
  std::vector<std::string> files;
};

/// Time to walk the project folder `cwd` ahead of the first "@".
struct WalkAheadMsg {
  std::string cwd;
};

/// The walk of `cwd` done ahead of the first "@" (shared: a message is copied
/// on its way).
struct WalkedAheadMsg {
  std::string cwd;
  std::shared_ptr<const WalkAhead> walk;
};

/// The end of a copy to the clipboard: what was copied, in the words of the
/// notice, or why it failed.
struct CopiedMsg {
  std::string done;
  std::optional<Error> err;
  std::optional<std::string> terminal;  // no clipboard took it: the terminal may, from this sequence
};

/// The end of a save of the queued conversations, the save's `number` in
/// the order they started: each conversation it wrote, and the last failure.
/// `superseded` when the end of the run took over the writing midway.
struct SavedMsg {
  struct Written {
    std::string id;             // the id it was queued under
    std::string saved_as;       // the id it went to: a fresh one may move to the next free id
    std::uint64_t version = 0;  // the queued entry's version that was written
    int turns = 0;              // the answers that write held beyond the file's
    bool ok = false;
  };
  std::uint64_t number = 0;
  std::vector<Written> sessions;
  std::optional<Error> err;
  bool superseded = false;
};

/// The end of an apply or an undo: the files it wrote, or why it wrote none.
struct AppliedMsg {
  std::vector<std::string> paths;
  std::optional<Error> err;
  bool undo = false;
};

/// A piece of the running command's output.
struct RunOutputMsg {
  std::string piece;
};

/// The end of the running command: its exit status, whether it was stopped.
struct RunDoneMsg {
  int code = 0;
  bool stopped = false;
  std::optional<Error> err;
};

/// The outcome of an effect run off the loop (a setting written, an export,
/// the browser started), in the words of the notice: it replaces the notice,
/// or with `append` is added to it.
struct NoticeMsg {
  std::string notice;
  bool append = false;
};

/// The external editor ended: the text it left, or why there is none.
struct EditedMsg {
  Result<std::string> text;
};

/// The files a request names were read off the loop: the request as
/// accepted, what its `@path` words brought, and its pasted chips.
struct AttachedMsg {
  std::string text;
  Expansion expansion;
  std::vector<widget::PastedText> pasted;
};

/// Whether the folder /cd named is one, found off the loop.
struct FolderCheckedMsg {
  std::string path;
  bool folder = false;
};

/// A write of kept inputs ended (its failures are not told: a history that
/// cannot be written only forgets).
struct InputKeptMsg {};

/// Every message the chat screen takes: the terminal's, its background
/// work's, and the error a background command failed with. `Update` drops
/// anything else.

using ChatMsg = std::variant<runtime::KeyMsg, runtime::PasteMsg, runtime::WindowSizeMsg, runtime::FocusMsg, FrameMsg,
                             DeltaMsg, DoneMsg, CompactMsg, ModelsMsg, UsageMsg, LoggedOutMsg, FilesMsg, WalkAheadMsg,
                             WalkedAheadMsg, CopiedMsg, SavedMsg, NoticeMsg, AppliedMsg, RunOutputMsg, RunDoneMsg,
                             SessionsListedMsg, SessionsCorpusMsg, SessionsFilteredMsg, SessionLoadedMsg, EditedMsg,
                             AttachedMsg, InputKeptMsg, FolderCheckedMsg, Error>;

}  // namespace dovrel::repl
