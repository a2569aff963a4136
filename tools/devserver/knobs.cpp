/*
 * Turns the knobs into JSON and applies a JSON patch back onto them. A patch is read in full into
 * a copy, checked, and assigned over the live knobs only at the end, so a failure at any point
 * leaves them as they were. The JSON form doubles as the list of names a patch may use.
 */
#include "knobs.hpp"

#include <fmt/format.h>

#include <array>

namespace dovrel::devserver {

namespace {

// The empty string is in the list because a patch clears the fault by setting it to "".
constexpr std::array<std::string_view, 7> kFaults = {
    "", "rate_limited", "quota_exceeded", "model_not_allowed", "status", "drop", "hang"};

template <class T>
Result<> Take(const nlohmann::json& patch, const char* key, T& out) {
  auto it = patch.find(key);
  // An absent key keeps the value that out already holds.
  if (it == patch.end()) return {};
  try {
    out = it->get<T>();
  } catch (const nlohmann::json::exception&) {
    return Fail(fmt::format("knob {} has the wrong type", key));
  }
  return {};
}

}  // namespace

void to_json(nlohmann::json& j, const Knobs& k) {
  j = {{"chat_fault", k.chat_fault},
       {"fault_times", k.fault_times},
       {"fault_after", k.fault_after},
       {"retry_after_s", k.retry_after_s},
       {"status", k.status},
       {"message", k.message},
       {"hang_ms", k.hang_ms},
       {"pace_ms", k.pace_ms},
       {"pieces", k.pieces},
       {"health_status", k.health_status},
       {"refresh_status", k.refresh_status},
       {"silent_ms", k.silent_ms},
       {"answer", k.answer},
       {"piece_bytes", k.piece_bytes}};
}

Result<> Merge(Knobs& knobs, const nlohmann::json& patch) {
  if (!patch.is_object()) return Fail("knobs must be a JSON object");
  // Serialising the current knobs yields the accepted names. A new knob therefore has to go into
  // both to_json and the Take calls below: in to_json alone it would be accepted and then ignored.
  const nlohmann::json known = knobs;
  for (const auto& [key, value] : patch.items()) {
    if (!known.contains(key)) return Fail(fmt::format("unknown knob {}", key));
  }
  Knobs next = knobs;
  for (auto r : {Take(patch, "chat_fault", next.chat_fault), Take(patch, "fault_times", next.fault_times),
                 Take(patch, "fault_after", next.fault_after), Take(patch, "retry_after_s", next.retry_after_s),
                 Take(patch, "status", next.status), Take(patch, "message", next.message),
                 Take(patch, "hang_ms", next.hang_ms), Take(patch, "pace_ms", next.pace_ms),
                 Take(patch, "pieces", next.pieces), Take(patch, "health_status", next.health_status),
                 Take(patch, "refresh_status", next.refresh_status), Take(patch, "silent_ms", next.silent_ms),
                 Take(patch, "answer", next.answer), Take(patch, "piece_bytes", next.piece_bytes)}) {
    // All Take calls have run by now; the first failure in list order is reported.
    if (!r) return r;
  }
  bool known_fault = false;
  for (auto f : kFaults) known_fault = known_fault || f == next.chat_fault;
  if (!known_fault) return Fail(fmt::format("unknown chat fault {}", next.chat_fault));
  knobs = next;
  return {};
}

}  // namespace dovrel::devserver
