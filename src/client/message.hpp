// One chat message as the service and the saved conversations know it, and
// one increment of a streamed answer.
#pragma once

#include <string>

#include "api/json.hpp"

namespace dovrel::client {

/// JSON form {"role": ..., "content": ...}, written in that order when the
/// document keeps member order.
struct Message {
  std::string Role;     // "system", "user" or "assistant"
  std::string Content;  // the message text
};

/// One piece of a streamed answer; at least one of the two texts is non-empty
/// when `ChatStream` hands it out. Has no JSON form.
struct Delta {
  std::string Content;    // answer text to append
  std::string Reasoning;  // reasoning text to append
};

template <class J>
void to_json(J& j, const Message& m) {
  j = J{{"role", m.Role}, {"content", m.Content}};
}

template <class J>
void from_json(const J& j, Message& m) {
  api::json_detail::RequireObject(j, "Message");
  api::json_detail::Read(j, "role", m.Role);
  api::json_detail::Read(j, "content", m.Content);
}

}  // namespace dovrel::client
