// One chat message as the service and the saved conversations know it.
// JSON member names are "role" and "content".
#pragma once

#include <string>

namespace dovrel::client {

struct Message {
  std::string Role;     // "system", "user" or "assistant"
  std::string Content;  // the message text
};

}  // namespace dovrel::client
