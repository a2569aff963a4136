// One chat message as the service and the saved conversations know it.
#pragma once

#include <string>

#include "api/json.hpp"

namespace dovrel::api {

/// JSON form {"role": ..., "content": ...}, written in that order when the
/// document keeps member order.
struct Message {
  std::string role;     // "system", "user" or "assistant"
  std::string content;  // the message text
};

template <class J>
void to_json(J& j, const Message& m) {
  j = J{{"role", m.role}, {"content", m.content}};
}

template <class J>
void from_json(const J& j, Message& m) {
  json_detail::RequireObject(j, "Message");
  json_detail::Read(j, "role", m.role);
  json_detail::Read(j, "content", m.content);
}

}  // namespace dovrel::api
