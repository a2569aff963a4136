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
#include "repl/services.hpp"
#include "runtime/program.hpp"
#include "ui/styles.hpp"

namespace dovrel::repl {

struct Compaction {
  /// "/compact": `notice` says what happens; the summary request when one starts.
  runtime::Cmd Start(const Conversation& chat, const Context& parent, const decltype(Services::ChatStream)& stream,
                     const ui::Styles& s, std::string& notice);
  /// What a summary's arrival does.
  struct Outcome {
    std::string notice;     // told at once, or, when `replaced`, once the summary is saved
    bool replaced = false;  // the conversation is now the summary: save it
  };
  Outcome OnCompact(const CompactMsg& compacted, Conversation& chat, const ui::Styles& s);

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
