// What the chat screen asks of the world outside its own state: the service
// (chat stream, catalogue, usage, sign-out), the saved conversations, the
// clipboard, the clock, the project folder and the files a request attaches.
// The home flow hands `Run`
// the real ones (RealServices); tests give the screen fakes, so keys, views
// and commands need neither a network nor a home folder. The slow ones run
// in commands, off the update loop; each function may be called from any
// thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records.hpp"
#include "client/client.hpp"
#include "core/context.hpp"
#include "core/error.hpp"
#include "history/history.hpp"
#include "repl/attachments.hpp"

namespace dovrel::repl {

/// The saved conversations.
struct ConversationStore {
  /// Writes a conversation; a fresh one may move to the next free id (see history::Save).
  std::function<Result<>(history::Session& session)> save;
  /// What a listing shows of every saved conversation, newest first; may take long.
  std::function<Result<history::Listing>()> summaries;
  /// The saved conversation `id`, messages and all.
  std::function<Result<history::Session>(std::string_view id)> load;
  /// An id for a new conversation.
  std::function<std::string()> new_id;
};

/// The effects on the user's own files and desktop: the settings file,
/// exports, the browser, the files a request or /copy and /cd name.
struct LocalEffects {
  /// Writes one setting into the user's settings file, in place (`value` as TOML).
  std::function<Result<>(std::string_view key, std::string_view value)> save_setting;
  /// Makes `alias` the model of the user's settings file.
  std::function<Result<>(std::string_view alias)> save_model;
  /// Whether the start-up animation is on in the settings of the project
  /// folder `cwd` (reading them may create the user's file from its template).
  std::function<bool(std::string_view cwd)> intro_setting;
  /// Writes `text` whole into the file `path`, readable by everyone (an export).
  std::function<Result<>(std::string_view path, std::string_view text)> write_file;
  /// Starts the browser on a web address without waiting for it.
  std::function<Result<>(std::string_view url)> open_browser;
  /// Reads the files the `@path` words of a request `text` name below the
  /// project folder `cwd` (see ExpandFiles).
  std::function<Expansion(std::string_view text, std::string_view cwd)> attach;
  /// "/copy … > PATH": writes `text` to `path` below `cwd` (see WriteCopy).
  std::function<Result<std::string>(std::string_view cwd, std::string_view path, std::string_view text)> write_copy;
  /// Whether `path` is a folder (or a link to one).
  std::function<bool(std::string_view path)> is_folder;
};

struct Services {
  /// Streams one chat answer to the request `body` (client::ChatRequestBody),
  /// `on_delta` getting each piece, read as `pacing` says.
  std::function<client::ChatResult(const Context& ctx, std::string body, const client::Pacing& pacing,
                                   const client::DeltaFn& on_delta)>
      chat_stream;
  std::function<Result<std::vector<api::Model>>(const Context& ctx)> models;
  std::function<Result<api::Usage>(const Context& ctx)> usage;
  std::function<Result<>(const Context& ctx)> logout;

  ConversationStore store;

  /// Puts text on the clipboard; may take seconds.
  std::function<Result<>(std::string_view text)> copy;
  /// When Copy failed: what the terminal may take instead, to be written by the loop.
  std::function<std::optional<std::string>(std::string_view text)> terminal_copy;
  /// The steady clock.
  std::function<std::chrono::steady_clock::time_point()> now;
  /// The files below a project folder for the "@" palette; may take long.
  std::function<std::vector<std::string>(std::string_view root)> files;
  /// The same walk done ahead of the first "@", and whether one still lists
  /// what `files` would now (a look at each folder it read).
  std::function<WalkAhead(std::string_view root)> walk_ahead;
  std::function<bool(const WalkAhead& walk)> still_current;

  LocalEffects local;

  /// The inputs kept from earlier runs, oldest first; unset or failing: none.
  std::function<std::vector<std::string>()> input_log;
  /// Opens `text` in the user's editor, with the terminal handed over, and
  /// gives back what the editor left; an error when it failed or could not start.
  std::function<Result<std::string>(const std::string& text)> edit;
  /// Keeps one accepted input for later runs (a small file write). Unset: nothing kept.
  std::function<void(std::string entry)> keep_input;
};

/// The real services: `client` for the service, the files under the user's
/// sessions folder, the platform clipboard, the steady clock, the folder walk,
/// the input history file (history/input_log) and the local effects of
/// `RealLocalEffects`.
Services RealServices(std::shared_ptr<client::Client> client);

/// The effects on the user's own files and desktop, as they really happen:
/// the settings file, exports, the browser, the reading of attachments.
/// The screen's tests that check them run them in a throw-away home.
LocalEffects RealLocalEffects();

}  // namespace dovrel::repl
