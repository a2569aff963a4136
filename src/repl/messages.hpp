// The messages of the chat screen. Background work (the turn's stream, the
// catalogue, usage and sign-out requests, compaction, the frame timer)
// reports back to the update loop only through these values; a background
// command that fails yields its `dovrel::Error` as the message instead.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/records.hpp"
#include "core/error.hpp"

namespace dovrel::repl {

/// One streamed increment of the current turn.
struct DeltaMsg {
  std::string Content;
  std::string Reasoning;
};

/// The end of the current turn: the usage the stream reported and why it
/// failed, if it did.
struct DoneMsg {
  api::UsageDelta usage;
  std::optional<Error> err;
};

/// The end of a compaction request: the collected summary text.
struct CompactMsg {
  std::string summary;
  std::optional<Error> err;
};

/// The model catalogue, in the service's order.
struct ModelsMsg {
  std::vector<api::Model> models;
};

/// The outcome of signing out.
struct LoggedOutMsg {
  std::optional<Error> err;
};

/// A fresh usage record, field for field.
struct UsageMsg {
  std::string Plan;
  std::string Period;
  std::int64_t CreditsUsed = 0;
  std::int64_t CreditsTotal = 0;
  std::int64_t CreditsRemaining = 0;
  api::Time ResetsAt{};
  std::int64_t RPM = 0;
};

/// A frame tick, carrying the moment it fired.
struct FrameMsg {
  std::chrono::steady_clock::time_point at;
};

}  // namespace dovrel::repl
