// Switches that make the reference service misbehave on purpose, for tests
// and demonstrations. They start from the command line and can be changed
// while it runs through POST /_dev/knobs (a JSON object with any of the
// members below; DELETE /_dev/knobs restores the start values).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "core/error.hpp"

namespace dovrel::devserver {

struct Knobs {
  /// What the next chat requests do instead of answering normally:
  /// "" (answer), "rate_limited" (429 with Retry-After), "quota_exceeded" (402),
  /// "model_not_allowed" (403), "status" (answer `status` with `message`, or
  /// an empty body when `message` is empty), "drop" (close the connection
  /// after `fault_after` pieces), "hang" (stop for `hang_ms` after
  /// `fault_after` pieces, then finish).
  std::string chat_fault;
  int fault_times = 0;  // 0: every request until cleared; n: the next n requests
  int fault_after = 0;
  int retry_after_s = 7;
  int status = 500;
  std::string message;
  int hang_ms = 30000;
  int pace_ms = 25;
  int pieces = 0;       // >0: answers are exactly this many content pieces
  std::string answer;   // non-empty: the demo model answers exactly this text
  int piece_bytes = 0;  // >0: answers go out in pieces of this many bytes, not word by word
  int health_status = 200;
  int refresh_status = 0;  // non-zero: token refresh is answered with this status
  int silent_ms = 0;       // >0: every /v1/ request is accepted, then left unanswered this long
};

void to_json(nlohmann::json& j, const Knobs& k);

/// Applies the members present in `patch` to `knobs`; unknown members and
/// members of the wrong type are an error and leave `knobs` unchanged.
Result<> Merge(Knobs& knobs, const nlohmann::json& patch);

}  // namespace dovrel::devserver
