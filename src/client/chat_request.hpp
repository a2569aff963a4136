// The body of a chat completion request: the conversation, the model id and
// the stream switch, written in the member order "messages", "model", "stream".
#pragma once

#include <string>
#include <vector>

#include "client/message.hpp"

namespace dovrel::client {

struct ChatRequest {
  std::vector<Message> messages;
  std::string model;
  bool stream = true;
};

template <class J>
void to_json(J& j, const ChatRequest& r) {
  j = J::object();
  j["messages"] = r.messages;
  j["model"] = r.model;
  j["stream"] = r.stream;
}

template <class J>
void from_json(const J& j, ChatRequest& r) {
  api::json_detail::RequireObject(j, "ChatRequest");
  api::json_detail::Read(j, "messages", r.messages);
  api::json_detail::Read(j, "model", r.model);
  api::json_detail::Read(j, "stream", r.stream);
}

}  // namespace dovrel::client
