// What the chat screen asks of the world outside its own state: the service
// (chat stream, catalogue, usage, sign-out), the saved conversations, the
// clipboard, the clock and the project folder. The home flow hands `Run`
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

namespace dovrel::repl {

struct Services {
  /// Streams one chat answer for `alias`, `on_delta` getting each piece.
  std::function<client::ChatResult(const Context& ctx, std::string_view alias, const std::vector<api::Message>& request,
                                   const client::DeltaFn& on_delta)>
      ChatStream;
  std::function<Result<std::vector<api::Model>>(const Context& ctx)> Models;
  std::function<Result<api::Usage>(const Context& ctx)> Usage;
  std::function<Result<>(const Context& ctx)> Logout;

  /// Writes a conversation; a fresh one may move to the next free id (see history::Save).
  std::function<Result<>(history::Session& session)> Save;
  /// Saved conversations, newest first, at most `limit`.
  std::function<Result<std::vector<history::Session>>(int limit)> List;
  /// An id for a new conversation.
  std::function<std::string()> NewID;

  /// Puts text on the clipboard; may take seconds.
  std::function<Result<>(std::string_view text)> Copy;
  /// When Copy failed: what the terminal may take instead, to be written by the loop.
  std::function<std::optional<std::string>(std::string_view text)> TerminalCopy;
  /// The steady clock.
  std::function<std::chrono::steady_clock::time_point()> Now;
  /// The files below a project folder for the "@" palette; may take long.
  std::function<std::vector<std::string>(std::string_view root)> Files;

  /// The inputs kept from earlier runs, oldest first; unset or failing: none.
  std::function<std::vector<std::string>()> InputLog;
  /// Opens `text` in the user's editor, with the terminal handed over, and
  /// gives back what the editor left; an error when it failed or could not start.
  std::function<Result<std::string>(const std::string& text)> Edit;
  /// Keeps one accepted input for later runs (a small file write). Unset: nothing kept.
  std::function<void(std::string entry)> KeepInput;
};

/// The real services: `client` for the service, the files under the user's
/// sessions folder, the platform clipboard, the steady clock, the folder walk,
/// and the input history file (history/input_log).
Services RealServices(std::shared_ptr<client::Client> client);

}  // namespace dovrel::repl
