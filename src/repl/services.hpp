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
      chat_stream;
  std::function<Result<std::vector<api::Model>>(const Context& ctx)> models;
  std::function<Result<api::Usage>(const Context& ctx)> usage;
  std::function<Result<>(const Context& ctx)> logout;

  /// Writes a conversation; a fresh one may move to the next free id (see history::Save).
  std::function<Result<>(history::Session& session)> save;
  /// What a listing shows of every saved conversation, newest first; may take long.
  std::function<Result<history::Listing>()> summaries;
  /// The saved conversation `id`, messages and all.
  std::function<Result<history::Session>(std::string_view id)> load;
  /// An id for a new conversation.
  std::function<std::string()> new_id;

  /// Puts text on the clipboard; may take seconds.
  std::function<Result<>(std::string_view text)> copy;
  /// When Copy failed: what the terminal may take instead, to be written by the loop.
  std::function<std::optional<std::string>(std::string_view text)> terminal_copy;
  /// The steady clock.
  std::function<std::chrono::steady_clock::time_point()> now;
  /// The files below a project folder for the "@" palette; may take long.
  std::function<std::vector<std::string>(std::string_view root)> files;
};

/// The real services: `client` for the service, the files under the user's
/// sessions folder, the platform clipboard, the steady clock, the folder walk.
Services RealServices(std::shared_ptr<client::Client> client);

}  // namespace dovrel::repl
