// Compaction: the active model summarises the conversation, which is then
// replaced by two messages around that summary. The request runs in the
// background; submissions wait until its answer is handled.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/records.hpp"
#include "client/message.hpp"
#include "core/context.hpp"
#include "repl/conversation.hpp"
#include "repl/messages.hpp"
#include "repl/save_queue.hpp"
#include "repl/services.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

struct Compaction {
  /// "/compact": `notice` says what happens; the summary request when one starts.
  runtime::Cmd Start(const Conversation& chat, const Context& parent, const decltype(Services::chat_stream)& stream,
                     const ui::Styles& s, std::string& notice);
  /// A summary arrived: the conversation becomes it and is saved (in the
  /// project folder `cwd`), the notice telling the outcome once the save got
  /// through; a failed or stale summary only sets `notice`.
  runtime::Cmd OnCompact(const CompactMsg& compacted, Conversation& chat, SaveQueue& saves, const std::string& cwd,
                         const ui::Styles& s, std::string& notice);

  bool running = false;
  /// The conversation a running compaction summarises; its summary is only
  /// applied while the conversation is still exactly this one.
  struct Source {
    std::string session_id;
    std::vector<api::Message> history;
  };
  std::optional<Source> source;
};

}  // namespace dovrel::repl
