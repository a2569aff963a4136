// The conversation on the screen: its id, the active model and the messages
// so far. The parts that read or change it (a turn, the save queue,
// compaction) are handed this and nothing else of the screen.
#pragma once

#include <string>
#include <vector>

#include "client/message.hpp"

namespace dovrel::repl {

struct Conversation {
  std::string session_id;             // in the id form of saved conversations
  std::string model_name;             // alias of the active model
  std::vector<api::Message> history;  // user and assistant turns, never the system prompt

  /// The content of the last assistant message, or "" when there is none.
  std::string LastAnswer() const;
  /// Drops the last message when it is a request still without its answer.
  void DropUnanswered();
};

}  // namespace dovrel::repl
