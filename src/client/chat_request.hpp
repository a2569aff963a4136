// The body of a chat completion request: the conversation, the model id and
// the stream switch, written in the member order "messages", "model", "stream".
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/message.hpp"

namespace dovrel::client {

struct ChatRequest {
  std::vector<Message> messages;
  std::string model;
  bool stream = true;
};

/// The request's JSON text for the messages of `parts`, one after another
/// (the system prompt, the conversation, a last request), written straight
/// from them: a long conversation is neither copied nor held as a JSON
/// document. Streamed. Bytes that are not UTF-8 go out as U+FFFD.
std::string ChatRequestBody(std::string_view model, std::initializer_list<std::span<const Message>> parts);

template <class J>
void from_json(const J& j, ChatRequest& r) {
  api::json_detail::RequireObject(j, "ChatRequest");
  api::json_detail::Read(j, "messages", r.messages);
  api::json_detail::Read(j, "model", r.model);
  api::json_detail::Read(j, "stream", r.stream);
}

}  // namespace dovrel::client
