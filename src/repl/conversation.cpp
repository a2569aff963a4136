/*
 * Works from the newest message backwards; an empty history gives "" and leaves nothing to drop.
 */
#include "repl/conversation.hpp"

namespace dovrel::repl {

std::string Conversation::LastAnswer() const {
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if (it->role == "assistant") return it->content;
  }
  return {};
}

void Conversation::DropUnanswered() {
  if (!history.empty() && history.back().role == "user") history.pop_back();
}

}  // namespace dovrel::repl
