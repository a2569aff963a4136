// One increment of a streamed answer; the messages it answers are api's.
#pragma once

#include <string>

#include "api/message.hpp"

namespace dovrel::client {

using api::Message;

/// One piece of a streamed answer; at least one of the two texts is non-empty
/// when `ChatStream` hands it out. Has no JSON form.
struct Delta {
  std::string content;    // answer text to append
  std::string reasoning;  // reasoning text to append
};

}  // namespace dovrel::client
